// A discovery's result as the main page receives it.
#pragma once

#include <vector>

#include "discovery/transformer/account.h"
#include "discovery/transformer/context.h"
#include "discovery/transformer/unmatched_account_slice.h"
#include "vantory/core/discovery.h"
#include "vantory/util/json/mapping.h"

namespace vantory::app::discovery::transformer {

// JSON {"accounts", "unmatched_slices"}.
struct Discovery {
  std::vector<Account> accounts;
  std::vector<UnmatchedAccountSlice> unmatched_slices;
};

// The accounts in the core's order, nothing sorted or filtered (the page
// applies the minimum confidence). The run's errors are not part of it.
Discovery from_core(const Context& context, std::vector<core::Account> accounts,
                    std::vector<core::UnmatchedAccountSlice> unmatched);

util::json::Written to_json(const Discovery& discovery);

}  // namespace vantory::app::discovery::transformer
