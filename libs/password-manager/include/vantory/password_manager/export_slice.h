// One parsed export row.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vantory/password_manager/export_value.h"
#include "vantory/url/url.h"
#include "vantory/util/date_time.h"

namespace vantory::password_manager {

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

  // Who the row belongs to, as the source's records name it: the user name,
  // else the e-mail address.
  std::optional<std::string_view> identity() const;

  friend bool operator==(const ExportSlice&, const ExportSlice&) = default;
};

}  // namespace vantory::password_manager
