/*
 * Routes each shell call to the command-table entry with the same name and runs that entry on an
 * application task. The handler returns false for an unknown name, so the shell deals with it.
 * Otherwise it spawns the work and returns true at once, and run answers through the call's
 * responder.
 */
#include "vantory/app/commands/dispatch.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace vantory::app::commands {

namespace {

const Command* find_command(std::string_view name) {
  const auto table = command_table();
  const auto it = std::find_if(table.begin(), table.end(), [&](const Command& c) { return c.name == name; });
  return it == table.end() ? nullptr : &*it;
}

void run(App& app, const Command& command, const shell::Call& call) {
  try {
    Invocation invocation(app, call);
    // Each path through run ends in one resolve or reject, so the page's call is answered even
    // when the command body throws.
    CommandResult result = command.body(invocation);
    if (result) {
      call.responder.resolve(std::move(result).value());
    } else {
      call.responder.reject(std::move(result).error());
    }
  } catch (const std::exception& e) {
    // The message is one of the program's own texts, never an argument.
    std::fprintf(stderr, "vantory: command %s stopped: %s\n", call.command.c_str(), e.what());
    call.responder.reject(util::json::Value(e.what()));
  } catch (...) {
    std::fprintf(stderr, "vantory: command %s stopped\n", call.command.c_str());
    call.responder.reject(util::json::Value("command stopped unexpectedly"));
  }
}

}  // namespace

shell::CommandHandler command_handler(App& app) {
  return [&app](shell::Call call) {
    const Command* command = find_command(call.command);
    if (command == nullptr) return false;
    // The call is moved into the task, and the command pointer points into the table's static
    // array, so both outlive this handler's return.
    app.spawn([&app, command, call = std::move(call)] { run(app, *command, call); });
    return true;
  };
}

}  // namespace vantory::app::commands
