#pragma once

#include <optional>

#include "vantory/core/account_slice.h"

namespace vantory::core {

// A slice that belongs to a service but to no account.
struct UnmatchedAccountSlice {
  ServiceHint service_hint;
  AccountSliceMeta meta;
  std::optional<ConfidentValue<util::DateTime>> last_use;
};

}  // namespace vantory::core
