// The program's command handler: the table of commands the pages may call.
#pragma once

#include <span>
#include <string_view>

#include "vantory/app/app.h"
#include "vantory/app/commands/invocation.h"
#include "vantory/shell/call.h"

namespace vantory::app::commands {

struct Command {
  std::string_view name;
  CommandResult (*body)(Invocation&);
};

// Every command, one entry each.
std::span<const Command> command_table();

// Given to the shell's route_call, which has checked the calling window's
// grant already. Takes a call on the shell's main thread, starts its body on
// a worker thread and returns at once: true for a command of the table,
// false for any other name (the shell answers "not found"). The body answers
// through the call's responder; a body that stops on a broken invariant
// writes its message to standard error and rejects with it. Arguments are
// never written anywhere (they may hold passwords).
shell::CommandHandler command_handler(App& app);

}  // namespace vantory::app::commands
