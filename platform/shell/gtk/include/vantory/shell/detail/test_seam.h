// The one way the test programs' library (vantory_shell_test_host) reaches
// into the GTK shell: the settings it gives the shell before the start
// windows, and the open windows' widgets it reads and drives on the main
// thread. Nothing else uses it; the program sets none of it.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "vantory/shell/gtk_shell.h"
#include "vantory/shell/shell.h"
#include "vantory/shell/shown_dialog.h"
#include "vantory/util/result.h"

typedef struct _GtkDialog GtkDialog;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace vantory::shell::detail {

struct TestSettings {
  // Run in every window's page before the page's own scripts; none when empty.
  std::string start_script;
  // Run in the relay's script world before the relay, in every window's
  // page (a test's faults in the relay's own globals); none when empty.
  std::string relay_script;
  // The pages' console messages on standard output.
  bool console_to_stdout = false;
  // Lets a WebDriver session drive the web views: the start windows are
  // built when the session asks for a web view, not at start.
  bool automation = false;
  // Called on the main thread once a dialog is on screen.
  std::function<void(const ShownDialog&, GtkDialog*)> on_dialog_shown;
};

// Main thread, before the start windows (`Application::prepare`).
void set_test_settings(GtkShell& shell, TestSettings settings);

// An open window as it is on screen; good while the work it is given to runs.
struct TestWindow {
  std::string_view label;
  GtkWidget* window = nullptr;  // the GTK window
  WebKitWebView* view = nullptr;
  GtkWidget* menubar = nullptr;  // none without a menu
};

bool on_main_thread(GtkShell& shell);
// Runs `work` on the main thread with the window of this label and waits for
// it; the shell's own errors when the window is not open or the shell has
// stopped first.
util::Result<void, ShellError> with_window(
    GtkShell& shell, std::string_view label,
    const std::function<util::Result<void, ShellError>(const TestWindow&)>& work);
// Runs `work` on the main thread with the open windows, by label, and waits
// for it; false when the shell has stopped first.
bool with_windows(GtkShell& shell, const std::function<void(std::span<const TestWindow>)>& work);

}  // namespace vantory::shell::detail
