// The desktop shell on GTK 3 + WebKitGTK 4.1, and the program's run loop.
//
// `run_application` opens the display, builds the shell, creates the start
// windows, runs the program's setup step and then the main loop until the
// last window is closed. Everything GTK happens on the thread that called it;
// the `Shell` operations may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantory/shell/app_config.h"
#include "vantory/shell/assets.h"
#include "vantory/shell/call.h"
#include "vantory/shell/shell.h"
#include "vantory/util/json/value.h"
#include "vantory/util/result.h"

namespace vantory::shell {

class GtkShell final : public Shell {
 public:
  // On the main thread, after the display is open.
  GtkShell(AppConfig config, std::span<const Asset> assets);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // The program's command handler; calls that arrive before it is set are
  // refused as unknown commands.
  void set_command_handler(CommandHandler handler);
  // Called on the main thread when the last window has gone.
  void on_last_window_closed(std::function<void()> handler);

  const AppConfig& config() const;

  // Shell
  void emit_all(std::string event, util::json::Value payload) override;
  void send_channel(std::string window, std::uint64_t channel, util::json::Value message) override;
  void request_attention(std::string window) override;
  util::Result<void, ShellError> set_title_if_open(std::string window, std::string title) override;
  util::Result<bool, ShellError> focus_if_open(std::string window) override;
  util::Result<void, ShellError> create_window(WindowConfig config, std::string title) override;
  util::Result<void, ShellError> set_background_color(std::string window, Rgba color) override;
  util::Result<void, ShellError> set_menu(Menu menu) override;
  void on_menu_event(std::function<void(std::string id)> handler) override;
  std::optional<DialogAnswer> ask(std::string window, MessageDialog dialog) override;
  std::optional<std::vector<std::string>> choose_files(std::string window, FileDialog dialog) override;

  // Drops work not yet done and wakes every thread waiting for the main
  // thread. Main thread, after the main loop has ended.
  void stop();

  // The implementation's state, complete only in the GTK library's own
  // sources (gtk_shell_impl.h).
  struct Impl;

 private:
  friend struct ImplAccess;  // how those sources reach it
  std::unique_ptr<Impl> impl_;
};

// The program as the run loop sees it.
struct Application {
  AppConfig config;
  std::span<const Asset> assets;
  // Builds the program's command handler once the shell exists.
  std::function<CommandHandler(Shell&)> commands;
  // Runs once on the main thread right after the shell is built, before the
  // start windows: where a test program adds to the shell. The program sets none.
  std::function<void(GtkShell&)> prepare;
  // Runs once on the main thread after the start windows exist; its error
  // ends the process.
  std::function<util::Result<void, std::string>(GtkShell&)> setup;
};

// Runs the application and returns the exit status once the last window has
// closed or SIGTERM or SIGINT asked it to quit, or at once after printing a
// fatal message on standard error (no display, a failed setup). Command
// bodies may still run on their threads when it returns: end the process
// without running static destructors (std::quick_exit). Main thread only.
int run_application(Application app, int& argc, char**& argv);

// The fatal message of a failed setup step.
std::string setup_failure_message(std::string_view error);

}  // namespace vantory::shell
