#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "vantory/core/account_usage.h"
#include "vantory/core/confidence.h"
#include "vantory/core/service.h"
#include "vantory/core/slice_list.h"

namespace vantory::core {

// A value with the slices that support it.
template <class T>
struct AccountValue {
  T value;
  SliceList slices;
  friend bool operator==(const AccountValue&, const AccountValue&) = default;
};

// One discovered account; it always has an e-mail or a user-name value.
struct Account {
  std::optional<AccountUsage> usage;
  std::vector<ConfidentValue<AccountValue<std::string>>> emails;
  std::vector<ConfidentValue<AccountValue<std::string>>> usernames;
  AccountValue<Service> service;
};

}  // namespace vantory::core
