/*
 * Reads the call's "color" argument as a Color and sets its RGBA as the calling window's
 * background; a shell failure rejects with the shell's message.
 */
#include "commands.h"

namespace vantory::app::window::commands {

app::commands::CommandResult set_background_color(app::commands::Invocation& call) {
  const auto color = TRY(call.arg<Color>("color"));
  if (auto set = call.app().shell().set_background_color(call.window(), color.rgba); !set) {
    return Err{app::commands::reject_text(set.error().message)};
  }
  return nullptr;
}

}  // namespace vantory::app::window::commands
