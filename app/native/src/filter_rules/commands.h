// The filter-rules window's commands.
#pragma once

#include "vantory/app/commands/invocation.h"

namespace vantory::app::filter_rules::commands {

using app::commands::CommandResult;
using app::commands::Invocation;

// Returns the default FilterRuleLimits as JSON and ignores the invocation.
CommandResult get_limits(Invocation& call);
CommandResult get_filter_rules(Invocation& call);
// Saves the list from the "filterRules" argument and returns null on success.
CommandResult set_filter_rules(Invocation& call);
CommandResult open_window(Invocation& call);

}  // namespace vantory::app::filter_rules::commands
