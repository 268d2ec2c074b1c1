// What the test programs that run the real shell (the page test host, the
// application under test) ask of it beyond what the program does: scripts
// in the pages, screenshots, the windows as a user sees them, their menus,
// sizes and close buttons, the dialogs as they appear, and WebDriver
// automation. Only test programs link this library.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vantory/shell/app_config.h"
#include "vantory/shell/gtk_shell.h"
#include "vantory/shell/shell.h"
#include "vantory/shell/shown_dialog.h"
#include "vantory/util/json/value.h"
#include "vantory/util/result.h"

typedef struct _GtkDialog GtkDialog;

namespace vantory::shell::test_host {

// A dialog as the shell shows it: what a test host needs to answer it.
using shell::ShownDialog;

struct Options {
  // Lets a WebDriver session drive the web views: the start windows are then
  // built when the session asks for a web view.
  bool automation = false;
  // Page console messages on standard output.
  bool console_to_stdout = false;
  // A script run in every window's page before the page's own (the test
  // programs' watchers of the page's timers, commands and input).
  std::string start_script;
  // A script run in the bridge's relay world before the relay itself, in
  // every window's page: faults of the relay's own globals that no page can
  // cause, for the tests of its delivery.
  std::string relay_script;
  // Called on the main thread once a dialog is on screen; a test may answer
  // it with gtk_dialog_response.
  std::function<void(const ShownDialog&, GtkDialog*)> on_dialog_shown;
};

// Adds the options to the shell. Main thread, before the start windows
// (`Application::prepare`).
void prepare(GtkShell& shell, Options options);

// The operations below may be called from any thread.

// Runs the body of an async script function in the window's page and
// answers the JSON of its (awaited) result. Not on the main thread, which it
// waits for.
util::Result<util::json::Value, ShellError> run_script(GtkShell& shell, std::string window, std::string body);
// Writes a PNG of the window as it is on screen, menu bar included; with
// `page_area` ({x, y, width, height} in page pixels), of that part of the
// page only.
util::Result<void, ShellError> screenshot(GtkShell& shell, std::string window, std::string png_path,
                                          std::optional<std::array<int, 4>> page_area = std::nullopt);
// The open windows with their titles, page areas on the screen, icons,
// parents, addresses and the text of their menu bars.
util::json::Value describe_windows(GtkShell& shell);
// Chooses the menu item at this path of texts ("Edit", "Copy") in the window.
util::Result<void, ShellError> activate_menu_item(GtkShell& shell, std::string window, std::vector<std::string> path);
// Asks for a new size of the window, as the user's dragging of its border does.
util::Result<void, ShellError> request_resize(GtkShell& shell, std::string window, Size size);
// Asks the window to close, as its close button does.
util::Result<void, ShellError> request_close(GtkShell& shell, std::string window);

}  // namespace vantory::shell::test_host
