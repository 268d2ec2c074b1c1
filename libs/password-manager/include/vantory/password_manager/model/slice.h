// One parsed export row.
#pragma once

#include <optional>
#include <string>

#include "vantory/url/url.h"
#include "vantory/util/date_time.h"

namespace vantory::password_manager {

// Where a value came from: its own column, or derived from another one
// (the parentheses of a title, a modification date standing in for a last
// use). The core turns it into a confidence.
enum class Origin { Explicit, Inferred };

template <class T>
struct ExportValue {
  T value;
  Origin origin = Origin::Explicit;
  friend bool operator==(const ExportValue&, const ExportValue&) = default;
};

struct ServiceValues {
  std::optional<url::Url> url;
  std::optional<std::string> name;
  friend bool operator==(const ServiceValues&, const ServiceValues&) = default;
};

struct ExportSlice {
  std::optional<ExportValue<std::string>> username;
  std::optional<ExportValue<std::string>> email;
  ServiceValues service;
  std::optional<ExportValue<util::DateTime>> last_used;
  friend bool operator==(const ExportSlice&, const ExportSlice&) = default;
};

}  // namespace vantory::password_manager
