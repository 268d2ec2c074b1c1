/*
 * Looks up window settings and command grants in the app's config and sends each page call to a
 * handler. A call is checked against the grants first and refused with the not-allowed text when
 * no grant covers it. Commands that start with "plugin:" go to the shell's handler and all others
 * go to the program's. A Responder's copies share one State, so however many copies answer, the
 * deliver function runs at most once.
 */
#include "vantory/shell/route.h"

#include <algorithm>
#include <mutex>

#include "vantory/shell/assets.h"

namespace vantory::shell {

const WindowConfig* AppConfig::window(std::string_view label) const {
  const auto it = std::find_if(windows.begin(), windows.end(), [&](const WindowConfig& w) { return w.label == label; });
  return it == windows.end() ? nullptr : &*it;
}

// A grant counts only when its command matches and it lists this window. With no grants, every
// call is refused.
bool AppConfig::allows(std::string_view window_label, std::string_view command) const {
  return std::any_of(grants.begin(), grants.end(), [&](const Grant& g) {
    return g.command == command && std::find(g.windows.begin(), g.windows.end(), window_label) != g.windows.end();
  });
}

struct Responder::State {
  std::once_flag once;
  Deliver deliver;
};

Responder::Responder(Deliver deliver) : state_(std::make_shared<State>()) { state_->deliver = std::move(deliver); }

// A Responder without state drops the answer. Any answer after the first is dropped by the once
// flag.
void Responder::answer(Answer a) const {
  if (!state_) return;
  std::call_once(state_->once, [&] {
    if (state_->deliver) state_->deliver(std::move(a));
  });
}

std::string not_allowed_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::string not_found_text(std::string_view command) { return "Command " + std::string(command) + " not found"; }

void route_call(const AppConfig& config, Call call, const CommandHandler& shell_commands,
                const CommandHandler& program_commands) {
  if (!config.allows(call.window, call.command)) {
    call.responder.reject(util::json::Value(not_allowed_text(call.command)));
    return;
  }
  // The responder and the command are copied before the call is moved into the handler, because
  // the moved-from call can no longer be read.
  const Responder responder = call.responder;
  const std::string command = call.command;
  const CommandHandler& handler = command.starts_with("plugin:") ? shell_commands : program_commands;
  // Returning false means the handler did not take the command, and so does an empty handler.
  // Either way the not-found rejection goes out through the saved copy.
  if (!handler || !handler(std::move(call))) responder.reject(util::json::Value(not_found_text(command)));
}

const Asset* find_asset(std::span<const Asset> assets, std::string_view path) {
  const auto it = std::find_if(assets.begin(), assets.end(), [&](const Asset& a) { return a.path == path; });
  return it == assets.end() ? nullptr : &*it;
}

}  // namespace vantory::shell
