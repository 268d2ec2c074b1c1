// A shell without windows for tests: it keeps which windows are open, plays
// dialog answers from a script and reports every operation, in the order in
// which they happen, as one JSON line to a sink. The line formats are those
// of the test driver (app_driver.h). It also answers the shell's own
// "plugin:…" commands, minimally.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vantory/shell/call.h"
#include "vantory/shell/shell.h"
#include "vantory/util/json/value.h"

namespace vantory::testing {

class FakeShell final : public shell::Shell {
 public:
  // `report` gets each line; it is called under the shell's lock, so lines
  // never interleave.
  using Report = std::function<void(const util::json::Value& line)>;

  FakeShell(const shell::AppConfig& config, Report report);

  // Script: answers for the next dialogs (confirmation dialogs included):
  // "ok", "cancel" or null (the dialog goes away without an answer). With
  // none left, a dialog goes away without an answer.
  void push_dialog_answers(const util::json::Value& answers);
  // Script: answers for the next file choosers: a list of paths or null.
  void push_file_answers(const util::json::Value& answers);
  // Operations (by their name in the report, e.g. "title", "menu") that
  // fail from now on, replacing the previous set.
  void set_failing(std::set<std::string> operations);
  // The user closes a window.
  void close_window(const std::string& label);
  // The user chooses an own menu item: every registered handler is called
  // on the calling thread, as the shell calls them on its main thread.
  void choose_menu_item(const std::string& id);

  // The shell's own commands ("plugin:event|listen", …); false for others.
  bool handle_shell_command(shell::Call call);

  void emit_all(std::string event, util::json::Value payload) override;
  void send_channel(std::string window, std::uint64_t channel, util::json::Value message) override;
  void request_attention(std::string window) override;
  util::Result<void, shell::ShellError> set_title_if_open(std::string window, std::string title) override;
  util::Result<bool, shell::ShellError> focus_if_open(std::string window) override;
  util::Result<void, shell::ShellError> create_window(shell::WindowConfig config, std::string title) override;
  util::Result<void, shell::ShellError> set_background_color(std::string window, shell::Rgba color) override;
  util::Result<void, shell::ShellError> set_menu(shell::Menu menu) override;
  void on_menu_event(std::function<void(std::string id)> handler) override;
  std::optional<shell::DialogAnswer> ask(std::string window, shell::MessageDialog dialog) override;
  std::optional<std::vector<std::string>> choose_files(std::string window, shell::FileDialog dialog) override;

 private:
  std::optional<shell::ShellError> failure(const std::string& operation) const;
  std::optional<shell::DialogAnswer> next_dialog_answer();
  void report(util::json::Value line);

  mutable std::mutex mutex_;
  Report report_;
  std::set<std::string> open_;
  std::set<std::string> failing_;
  std::deque<util::json::Value> dialog_answers_;
  std::deque<util::json::Value> file_answers_;
  std::vector<std::function<void(std::string)>> menu_handlers_;
  std::uint64_t next_listener_ = 1;
};

// The menu as the driver reports it.
util::json::Value menu_json(const shell::Menu& menu);

}  // namespace vantory::testing
