/*
 * Stands in for the windowing shell when the app driver runs the application's commands: each
 * operation the application asks of it is reported as one JSON line through the report callback,
 * and the answers to dialogs and file choosers come from queues that the driver fills. One mutex
 * guards the set of open windows, both answer queues, the failing operations, the listener counter
 * and the menu handlers, and the reporting methods hold it while they report, so their lines come
 * out whole and in order. An operation named in the failing set returns a ShellError instead of
 * reporting. The open set starts from the configuration, grows with create_window and shrinks with
 * close_window, and the title and focus methods consult it.
 */
#include "fake_shell.h"

#include <utility>

namespace vantory::testing {

using util::json::Value;

namespace {

Value line(std::string_view kind) {
  Value v = Value::object();
  v.add("kind", Value(kind));
  return v;
}

std::string_view action_name(shell::StandardAction action) {
  switch (action) {
    case shell::StandardAction::undo: return "undo";
    case shell::StandardAction::redo: return "redo";
    case shell::StandardAction::cut: return "cut";
    case shell::StandardAction::copy: return "copy";
    case shell::StandardAction::paste: return "paste";
    case shell::StandardAction::select_all: return "select_all";
    case shell::StandardAction::minimize: return "minimize";
    case shell::StandardAction::maximize: return "maximize";
    case shell::StandardAction::close_window: return "close_window";
    case shell::StandardAction::about: return "about";
  }
  // Reached only for a value outside the listed actions.
  return "?";
}

// Returns whatever value the arguments hold under the key, of any kind, or JSON null when the
// arguments are not an object or lack the key.
Value optional_text(const Value& args, std::string_view key) {
  const Value* v = args.is_object() ? args.find(key) : nullptr;
  return v ? *v : Value();
}

}  // namespace

Value menu_json(const shell::Menu& menu) {
  Value submenus = Value::array();
  for (const shell::Submenu& submenu : menu.submenus) {
    Value items = Value::array();
    for (const shell::MenuItem& item : submenu.items) {
      Value out = Value::object();
      // An item that is neither a standard item nor an own item is taken as a separator; submenus
      // and items keep their order.
      if (const auto* s = std::get_if<shell::StandardItem>(&item)) {
        out.add("standard", Value(action_name(s->action)));
        out.add("text", Value(s->text));
      } else if (const auto* own = std::get_if<shell::OwnItem>(&item)) {
        out.add("id", Value(own->id));
        out.add("text", Value(own->text));
        // An own item without an accelerator gets no "accelerator" key at all.
        if (own->accelerator) out.add("accelerator", Value(*own->accelerator));
      } else {
        out.add("separator", Value(true));
      }
      items.push_back(std::move(out));
    }
    Value s = Value::object();
    s.add("text", Value(submenu.text));
    s.add("items", std::move(items));
    submenus.push_back(std::move(s));
  }
  Value about = Value::object();
  about.add("name", Value(menu.about.name));
  about.add("version", Value(menu.about.version));
  Value out = Value::object();
  out.add("submenus", std::move(submenus));
  out.add("about", std::move(about));
  return out;
}

FakeShell::FakeShell(const shell::AppConfig& config, Report report) : report_(std::move(report)) {
  for (const shell::WindowConfig& w : config.windows) {
    // Windows created at start count as open from the beginning, without an "open" line.
    if (w.create_at_start) open_.insert(w.label);
  }
}

void FakeShell::report(Value v) { report_(v); }

void FakeShell::push_dialog_answers(const Value& answers) {
  std::lock_guard lock(mutex_);
  // Answers are appended, so those of several input lines wait in order.
  for (const Value& a : answers.as_array()) dialog_answers_.push_back(a);
}

void FakeShell::push_file_answers(const Value& answers) {
  std::lock_guard lock(mutex_);
  for (const Value& a : answers.as_array()) file_answers_.push_back(a);
}

void FakeShell::set_failing(std::set<std::string> operations) {
  std::lock_guard lock(mutex_);
  failing_ = std::move(operations);
}

void FakeShell::close_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  // Closing a window that is not open reports nothing, so a second close of the same label is
  // silent.
  if (open_.erase(label) == 0) return;
  Value v = line("close");
  v.add("window", Value(label));
  report(std::move(v));
}

void FakeShell::choose_menu_item(const std::string& id) {
  std::vector<std::function<void(std::string)>> handlers;
  {
    std::lock_guard lock(mutex_);
    // The handlers are copied and called after the lock is released, so a handler may call back
    // into the shell without blocking on its non-recursive mutex.
    handlers = menu_handlers_;
  }
  for (const auto& handler : handlers) handler(id);
}

std::optional<shell::ShellError> FakeShell::failure(const std::string& operation) const {
  // Reads the failing set unlocked: callers hold the mutex.
  if (!failing_.contains(operation)) return std::nullopt;
  return shell::ShellError{"the shell could not carry out " + operation};
}

std::optional<shell::DialogAnswer> FakeShell::next_dialog_answer() {
  // Each call consumes one queued answer: "ok" and "cancel" map to answers, anything else (null
  // included) yields none, as does an empty queue.
  if (dialog_answers_.empty()) return std::nullopt;
  const Value answer = std::move(dialog_answers_.front());
  dialog_answers_.pop_front();
  if (answer.is_string() && answer.as_string() == "ok") return shell::DialogAnswer::ok;
  if (answer.is_string() && answer.as_string() == "cancel") return shell::DialogAnswer::cancel;
  return std::nullopt;
}

// Returns false, without touching the responder, for every command name it does not handle.
bool FakeShell::handle_shell_command(shell::Call call) {
  const Value& args = call.args;
  if (call.command == "plugin:event|listen") {
    std::uint64_t id;
    {
      std::lock_guard lock(mutex_);
      // Listener ids count up from the counter's start, one per listen call; unlisten accepts any
      // id.
      id = next_listener_++;
    }
    call.responder.resolve(Value(id));
  } else if (call.command == "plugin:event|unlisten") {
    call.responder.resolve(Value());
  } else if (call.command == "plugin:dialog|confirm" || call.command == "plugin:dialog|message") {
    const bool confirm = call.command == "plugin:dialog|confirm";
    std::optional<shell::DialogAnswer> answer;
    {
      std::lock_guard lock(mutex_);
      answer = next_dialog_answer();
      Value v = line(confirm ? "confirm" : "message");
      v.add("window", Value(call.window));
      v.add("title", optional_text(args, "title"));
      v.add("message", optional_text(args, "message"));
      v.add("answer", answer ? Value(*answer == shell::DialogAnswer::ok ? "ok" : "cancel") : Value());
      report(std::move(v));
    }
    // The responder is resolved after the lock is released; a confirm answers true only for "ok",
    // false for "cancel" or no answer, and a message answers null.
    call.responder.resolve(confirm ? Value(answer == shell::DialogAnswer::ok) : Value());
  } else if (call.command == "plugin:window|destroy") {
    // close_window takes the mutex itself, so it is called here without holding it.
    close_window(call.window);
    call.responder.resolve(Value());
  } else if (call.command == "plugin:window|refuse-close") {
    call.responder.resolve(Value());
  } else {
    return false;
  }
  return true;
}

void FakeShell::emit_all(std::string event, Value payload) {
  std::lock_guard lock(mutex_);
  Value v = line("event");
  v.add("event", Value(std::move(event)));
  v.add("payload", std::move(payload));
  report(std::move(v));
}

void FakeShell::send_channel(std::string window, std::uint64_t channel, Value message) {
  std::lock_guard lock(mutex_);
  Value v = line("channel");
  v.add("window", Value(std::move(window)));
  v.add("channel", Value(channel));
  v.add("message", std::move(message));
  report(std::move(v));
}

void FakeShell::request_attention(std::string window) {
  std::lock_guard lock(mutex_);
  Value v = line("attention");
  v.add("window", Value(std::move(window)));
  report(std::move(v));
}

util::Result<void, shell::ShellError> FakeShell::set_title_if_open(std::string window, std::string title) {
  std::lock_guard lock(mutex_);
  // A window that is not open is a success with no line, checked before the failures, so a failing
  // "title" shows only for open windows; "title" fails every window and "title <window>" only that
  // one.
  if (!open_.contains(window)) return {};
  if (auto f = failure("title")) return util::Err{*f};
  if (auto f = failure("title " + window)) return util::Err{*f};
  Value v = line("title");
  v.add("window", Value(std::move(window)));
  v.add("title", Value(std::move(title)));
  report(std::move(v));
  return {};
}

util::Result<bool, shell::ShellError> FakeShell::focus_if_open(std::string window) {
  std::lock_guard lock(mutex_);
  // False means the window was not open; true means it was reported as focused.
  if (!open_.contains(window)) return false;
  if (auto f = failure("focus")) return util::Err{*f};
  Value v = line("focus");
  v.add("window", Value(std::move(window)));
  report(std::move(v));
  return true;
}

util::Result<void, shell::ShellError> FakeShell::create_window(shell::WindowConfig config, std::string title) {
  std::lock_guard lock(mutex_);
  // Opening a label that is already open leaves the set unchanged but still reports "open".
  if (auto f = failure("open")) return util::Err{*f};
  open_.insert(config.label);
  Value v = line("open");
  v.add("window", Value(config.label));
  v.add("title", Value(std::move(title)));
  v.add("page", Value(config.page));
  report(std::move(v));
  return {};
}

util::Result<void, shell::ShellError> FakeShell::set_background_color(std::string window, shell::Rgba color) {
  std::lock_guard lock(mutex_);
  if (auto f = failure("background")) return util::Err{*f};
  Value rgba = Value::array();
  // The colour goes out as four numbers in the order r, g, b, a.
  for (const std::uint8_t c : {color.r, color.g, color.b, color.a}) rgba.push_back(Value(c));
  Value v = line("background");
  v.add("window", Value(std::move(window)));
  v.add("color", std::move(rgba));
  report(std::move(v));
  return {};
}

util::Result<void, shell::ShellError> FakeShell::set_menu(shell::Menu menu) {
  std::lock_guard lock(mutex_);
  if (auto f = failure("menu")) return util::Err{*f};
  Value v = line("menu");
  v.add("menu", menu_json(menu));
  report(std::move(v));
  return {};
}

void FakeShell::on_menu_event(std::function<void(std::string id)> handler) {
  std::lock_guard lock(mutex_);
  menu_handlers_.push_back(std::move(handler));
}

std::optional<shell::DialogAnswer> FakeShell::ask(std::string window, shell::MessageDialog dialog) {
  std::lock_guard lock(mutex_);
  // Consumes one queued dialog answer and reports it with the dialog, null when there is none.
  const auto answer = next_dialog_answer();
  Value v = line("dialog");
  v.add("window", Value(std::move(window)));
  v.add("title", Value(std::move(dialog.title)));
  v.add("message", Value(std::move(dialog.message)));
  v.add("okLabel", Value(std::move(dialog.ok_label)));
  v.add("cancelLabel", Value(std::move(dialog.cancel_label)));
  v.add("answer", answer ? Value(*answer == shell::DialogAnswer::ok ? "ok" : "cancel") : Value());
  report(std::move(v));
  return answer;
}

std::optional<std::vector<std::string>> FakeShell::choose_files(std::string window, shell::FileDialog dialog) {
  std::lock_guard lock(mutex_);
  Value answer;
  // An empty queue leaves the answer as JSON null.
  if (!file_answers_.empty()) {
    answer = std::move(file_answers_.front());
    file_answers_.pop_front();
  }
  Value filters = Value::array();
  for (const shell::FileFilter& f : dialog.filters) {
    Value extensions = Value::array();
    for (const std::string& e : f.extensions) extensions.push_back(Value(e));
    Value filter = Value::object();
    filter.add("name", Value(f.name));
    filter.add("extensions", std::move(extensions));
    filters.push_back(std::move(filter));
  }
  Value v = line("files");
  v.add("window", Value(std::move(window)));
  v.add("title", Value(std::move(dialog.title)));
  v.add("multiple", Value(dialog.multiple));
  v.add("filters", std::move(filters));
  Value buttons = Value::array();
  buttons.push_back(Value(std::move(dialog.cancel_label)));
  buttons.push_back(Value(std::move(dialog.accept_label)));
  v.add("buttons", std::move(buttons));
  v.add("answer", answer);
  report(std::move(v));
  // Only an array is a choice: null or any other value returns no answer, while [] returns an
  // empty list; entries that are not text are dropped.
  if (!answer.is_array()) return std::nullopt;
  std::vector<std::string> paths;
  for (const Value& p : answer.as_array()) {
    if (p.is_string()) paths.push_back(p.as_string());
  }
  return paths;
}

}  // namespace vantory::testing
