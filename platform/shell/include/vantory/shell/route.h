// The way of a call from a page to a handler: the grant of the calling
// window is checked first, then the shell's own commands ("plugin:…") go to
// the shell and every other name to the program's handler. Shared by the GTK
// shell and by tests that drive the program without a display.
#pragma once

#include <string_view>

#include "vantory/shell/app_config.h"
#include "vantory/shell/call.h"

namespace vantory::shell {

// Refusal texts of calls that never reach a command body.
std::string not_allowed_text(std::string_view command);  // "Command X not allowed by ACL"
std::string not_found_text(std::string_view command);    // "Command X not found"

// Answers the call itself when it is refused (not granted, or no handler
// knows the name); otherwise the chosen handler owns the responder.
void route_call(const AppConfig& config, Call call, const CommandHandler& shell_commands,
                const CommandHandler& program_commands);

}  // namespace vantory::shell
