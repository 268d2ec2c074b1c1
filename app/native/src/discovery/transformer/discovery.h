// A discovery's result as the main page receives it.
#pragma once

#include <span>

#include "discovery/transformer/context.h"
#include "vantory/core/account.h"
#include "vantory/core/unmatched_account_slice.h"
#include "vantory/util/json/write_text.h"

namespace vantory::app::discovery::transformer {

// JSON {"accounts", "unmatched_slices"}: the accounts in the core's order,
// nothing sorted or filtered (the page applies the minimum confidence); the
// run's errors are not part of it. Each account is converted and written in
// turn, and none is kept: the text is all a large result leaves beside
// itself.
util::json::WrittenText write_discovery(util::json::TextBuffer& out, const Context& context,
                                        std::span<const core::Account> accounts,
                                        std::span<const core::UnmatchedAccountSlice> unmatched);

}  // namespace vantory::app::discovery::transformer
