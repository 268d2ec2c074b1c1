// Opening a web address from a page: secure addresses only, after the user
// said yes.
#pragma once

#include "vantory/app/commands/invocation.h"

namespace vantory::app::open::commands {

app::commands::CommandResult open_url(app::commands::Invocation& call);

}  // namespace vantory::app::open::commands
