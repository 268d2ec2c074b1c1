// One piece of account evidence and where it came from.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "vantory/core/data_source/browser_history/meta.h"
#include "vantory/core/data_source/email_inbox/meta.h"
#include "vantory/core/data_source/password_manager/meta.h"
#include "vantory/core/model/confidence.h"
#include "vantory/core/model/service/hint.h"
#include "vantory/util/date_time.h"
#include "vantory/util/json/value.h"
#include "vantory/util/result.h"

namespace vantory::core {

// The origin of a slice, by source kind. Compared and hashed by its whole
// content. JSON {"type": kind, "meta": the kind's record}; written only.
using AccountSliceMeta = std::variant<data_source::email_inbox::Meta, data_source::password_manager::Meta,
                                      data_source::browser_history::Meta>;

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

// A slice with its position in the run's slice list.
struct ClusterSlice {
  AccountSlice slice;
  std::size_t index = 0;
};

}  // namespace vantory::core

template <>
struct std::hash<vantory::core::AccountSliceMeta> {
  std::size_t operator()(const vantory::core::AccountSliceMeta& m) const noexcept {
    return vantory::core::hash_slice_meta(m);
  }
};
