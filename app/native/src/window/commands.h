// The page's background colour on its native window.
#pragma once

#include "vantory/app/commands/invocation.h"
#include "vantory/app/window/color.h"

namespace vantory::app::window::commands {

app::commands::CommandResult set_background_color(app::commands::Invocation& call);

}  // namespace vantory::app::window::commands
