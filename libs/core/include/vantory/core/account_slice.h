// One piece of account evidence and where it came from.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "vantory/core/confidence.h"
#include "vantory/core/data_source/source_adapter.h"
#include "vantory/core/service_hint.h"
#include "vantory/util/date_time.h"
#include "vantory/util/json/value.h"
#include "vantory/util/result.h"

namespace vantory::core {

// The origin of a slice, by source kind (in the order of
// data_source::SourceAdapter). Compared and hashed by its whole content.
// JSON {"type": kind, "meta": the kind's record}; written only.
using AccountSliceMeta = data_source::MapKindsT<data_source::MetaOf, data_source::SourceAdapter>;

// Fails only for an export path that is not valid UTF-8.
util::json::Written write_slice_meta(const AccountSliceMeta& m);
util::json::Written to_json(const AccountSliceMeta& m);

std::size_t hash_slice_meta(const AccountSliceMeta& m) noexcept;

struct AccountSlice {
  std::optional<ConfidentValue<std::string>> email;
  std::optional<ConfidentValue<std::string>> username;
  ServiceHint service_hint;
  AccountSliceMeta meta;
  std::optional<ConfidentValue<util::DateTime>> last_use;

  // A slice with an e-mail or a user-name value.
  bool is_identity() const { return email.has_value() || username.has_value(); }
};

}  // namespace vantory::core

template <>
struct std::hash<vantory::core::AccountSliceMeta> {
  std::size_t operator()(const vantory::core::AccountSliceMeta& m) const noexcept {
    return vantory::core::hash_slice_meta(m);
  }
};
