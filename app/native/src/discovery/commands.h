// The discovery commands: the run itself and the errors it leaves.
#pragma once

#include "vantory/app/commands/invocation.h"

namespace vantory::app::discovery::commands {

using app::commands::CommandResult;
using app::commands::Invocation;

// Runs a discovery over the page's bootstrapped sources, forwards its
// progress on the page's channel, stores its errors and answers the result.
CommandResult discover(Invocation& call);
CommandResult get_discovery_errors(Invocation& call);
CommandResult clear_discovery_errors(Invocation& call);

}  // namespace vantory::app::discovery::commands
