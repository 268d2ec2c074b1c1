// Calls from the pages: the bridge's messages, read, checked and routed to
// the shell's own commands or the program's, and their answers sent back.
#pragma once

#include <webkit2/webkit2.h>

#include "shell_commands.h"
#include "vantory/shell/call.h"

namespace vantory::shell::gtk {

struct Window;

class PageCalls {
 public:
  explicit PageCalls(GtkShell::Impl& shell) : own_(shell) {}

  // The program's command handler; calls that arrive before it is set are
  // refused as unknown commands. Main thread.
  void set_program(CommandHandler handler) { program_ = std::move(handler); }

 private:
  friend void receive_page_calls(Window& w);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data);

  ShellCommands own_;
  CommandHandler program_;
};

// Registers the shell's message handler in the window's content manager.
void receive_page_calls(Window& w);

}  // namespace vantory::shell::gtk
