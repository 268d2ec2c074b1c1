#include "shell_commands.h"

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <string_view>

#include "gtk_shell_impl.h"

namespace vantory::shell::gtk {

namespace {

using util::Err;
using util::json::Value;

// Refusal texts of the commands' arguments, in the form the program's
// commands use.
std::string missing_key(std::string_view command, std::string_view key) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: command " +
         std::string(command) + " missing required key " + std::string(key);
}
std::string wrong_type(std::string_view command, std::string_view key, std::string_view expected) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: expected " +
         std::string(expected);
}

// An optional string argument: absent and null read as none.
util::Result<std::optional<std::string>, std::string> string_arg(const Call& call, std::string_view key,
                                                                 bool required) {
  const Value* v = call.args.find(key);
  if (!v || v->is_null()) {
    if (required) return Err{missing_key(call.command, key)};
    return std::optional<std::string>{};
  }
  if (!v->is_string()) return Err{wrong_type(call.command, key, "a string")};
  return std::optional<std::string>(v->as_string());
}

GtkMessageType message_type(const std::optional<std::string>& kind, GtkMessageType fallback) {
  if (kind == "info") return GTK_MESSAGE_INFO;
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return fallback;
}

}  // namespace

bool ShellCommands::handle(Call call) {
  const std::string& name = call.command;
  if (name == "plugin:event|listen" || name == "plugin:event|unlisten") {
    Window* w = shell_.windows.find(call.window);
    auto event = string_arg(call, "event", true);
    if (!event) return call.responder.reject(Value(event.error())), true;
    if (name == "plugin:event|listen") {
      const std::uint64_t id = next_listener_++;
      if (w) w->listeners[**event].insert(id);
      call.responder.resolve(Value(id));
      return true;
    }
    const Value* id = call.args.find("id");
    if (!id) return call.responder.reject(Value(missing_key(name, "id"))), true;
    if (id->kind() != util::json::Kind::unsigned_integer) {
      return call.responder.reject(Value(wrong_type(name, "id", "a listener id"))), true;
    }
    if (w) {
      if (auto it = w->listeners.find(**event); it != w->listeners.end()) it->second.erase(id->as_unsigned());
    }
    call.responder.resolve(Value());
    return true;
  }
  if (name == "plugin:dialog|confirm" || name == "plugin:dialog|message") {
    const bool confirm = name == "plugin:dialog|confirm";
    auto message = string_arg(call, "message", true);
    auto title = string_arg(call, "title", false);
    auto ok = string_arg(call, "okLabel", false);
    auto cancel = string_arg(call, "cancelLabel", false);
    auto kind = string_arg(call, "kind", false);
    for (const auto* r : {&message, &title, &ok, &cancel, &kind}) {
      if (!*r) return call.responder.reject(Value(r->error())), true;
    }
    MessageDialog dialog{title->value_or(shell_.config.product_name), **message, ok->value_or("Ok"),
                         confirm ? cancel->value_or("Cancel") : std::string()};
    const auto type = message_type(*kind, confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO);
    const auto shown = confirm ? ShownDialog::Kind::confirm : ShownDialog::Kind::message;
    // The page learns whether a button was chosen: true for OK, false for
    // Cancel, null when the dialog was closed otherwise (Escape, its close
    // button, its window gone). A question whose Cancel is the bold choice
    // must not take a closed dialog for it.
    shell_.dialogs.show_message_raw(call.window, dialog, type, shown,
                                    [responder = call.responder, confirm](std::optional<int> r) {
                                      if (!confirm) return responder.resolve(Value());
                                      if (r == GTK_RESPONSE_OK) return responder.resolve(Value(true));
                                      if (r == GTK_RESPONSE_CANCEL) return responder.resolve(Value(false));
                                      responder.resolve(Value());
                                    });
    return true;
  }
  if (name == "plugin:window|refuse-close") {
    call.responder.resolve(Value());
    // The window stays, and so does the one whose close waited for it.
    if (Window* w = shell_.windows.find(call.window); w && w->config.parent) {
      if (Window* parent = shell_.windows.find(*w->config.parent)) parent->closing_after_children = false;
    }
    return true;
  }
  if (name == "plugin:window|destroy") {
    call.responder.resolve(Value());
    // After the answer has gone out; the window goes without asking its page.
    shell_.main.post([&windows = shell_.windows, label = call.window] {
      if (Window* w = windows.find(label)) gtk_widget_destroy(w->window);
    });
    return true;
  }
  return false;
}

}  // namespace vantory::shell::gtk
