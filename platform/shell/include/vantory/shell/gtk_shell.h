// The desktop shell on GTK 3 + WebKitGTK 4.1, and the program's run loop.
//
// `run_application` opens the display, builds the shell, creates the start
// windows, runs the program's setup step and then the main loop until the
// last window is closed. Everything GTK happens on the thread that called it;
// the `Shell` operations may be called from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vantory/shell/app_config.h"
#include "vantory/shell/assets.h"
#include "vantory/shell/call.h"
#include "vantory/shell/shell.h"
#include "vantory/util/json/value.h"
#include "vantory/util/result.h"

typedef struct _GtkDialog GtkDialog;

namespace vantory::shell {

// A dialog as the shell shows it: what a test host needs to answer it.
struct ShownDialog {
  enum class Kind { message, confirm, file_chooser, about };
  Kind kind = Kind::message;
  std::string window;  // the label of the parent window; empty for none
  std::string title;                 // the about dialog: the program's name
  std::string message;               // the about dialog: its version
  std::vector<std::string> buttons;  // labels, left to right
};

struct GtkShellOptions {
  // Lets a WebDriver session drive the web views (the page test host): the
  // start windows are then built when the session asks for a web view.
  bool automation = false;
  // Page console messages on standard output (the page test host).
  bool console_to_stdout = false;
  // A script run in every window's page before the page's own (test hosts:
  // their watchers of the page's timers, commands and input).
  std::string start_script;
  // Called on the main thread once a dialog is on screen; a test host may
  // answer it with gtk_dialog_response.
  std::function<void(const ShownDialog&, GtkDialog*)> on_dialog_shown;
};

class GtkShell final : public Shell {
 public:
  // On the main thread, after the display is open.
  GtkShell(AppConfig config, std::span<const Asset> assets, GtkShellOptions options = {});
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

  // What a test host asks of the windows; any thread.

  // Runs the body of an async script function in the window's page and
  // answers the JSON of its (awaited) result.
  util::Result<util::json::Value, ShellError> run_script(std::string window, std::string body);
  // Writes a PNG of the window as it is on screen, menu bar included; with
  // `page_area` ({x, y, width, height} in page pixels), of that part of the
  // page only.
  util::Result<void, ShellError> screenshot(std::string window, std::string png_path,
                                            std::optional<std::array<int, 4>> page_area = std::nullopt);
  // The open windows with their titles and the text of their menu bars.
  util::json::Value describe_windows();
  // Chooses the menu item at this path of texts ("Edit", "Copy") in the window.
  util::Result<void, ShellError> activate_menu_item(std::string window, std::vector<std::string> path);
  // Asks for a new size of the window, as the user's dragging of its border does.
  util::Result<void, ShellError> request_resize(std::string window, Size size);
  // Asks the window to close, as its close button does.
  util::Result<void, ShellError> request_close(std::string window);

  // Drops work not yet done and wakes every thread waiting for the main
  // thread. Main thread, after the main loop has ended.
  void stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The program as the run loop sees it.
struct Application {
  AppConfig config;
  std::span<const Asset> assets;
  // Builds the program's command handler once the shell exists.
  std::function<CommandHandler(Shell&)> commands;
  // Runs once on the main thread after the start windows exist; its error
  // ends the process.
  std::function<util::Result<void, std::string>(GtkShell&)> setup;
  GtkShellOptions options;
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
