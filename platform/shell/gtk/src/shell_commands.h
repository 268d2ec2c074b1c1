// The shell's own commands, which pages call as they call the program's and
// which are granted per window the same way: `plugin:event|listen` and
// `|unlisten`, `plugin:dialog|confirm` and `|message`, `plugin:window|destroy`
// and `|refuse-close`.
#pragma once

#include <cstdint>

#include "vantory/shell/call.h"
#include "vantory/shell/gtk_shell.h"

namespace vantory::shell::gtk {

class ShellCommands {
 public:
  explicit ShellCommands(GtkShell::Impl& shell) : shell_(shell) {}

  // Answers the call when it is one of them: true; false for any other
  // command. Main thread.
  bool handle(Call call);

 private:
  GtkShell::Impl& shell_;
  std::uint64_t next_listener_ = 1;
};

}  // namespace vantory::shell::gtk
