/*
 * Gives test programs a way into a running GtkShell: settings that can turn on WebDriver
 * automation, a check for the main thread, and views of open windows. With automation on, each
 * automation session gets the product name and a handler that builds the next start window not yet
 * open. `with_window` and `with_windows` run the caller's work inside `MainThread::call`, so it
 * touches window widgets on the thread that owns them. A shell that stopped before the work ran is
 * reported as a `stopped` error or as false.
 */
#include "vantory/shell/detail/test_seam.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <utility>
#include <vector>

#include "gtk_shell_impl.h"
#include "shell_errors.h"

namespace vantory::shell::detail {

namespace {

using util::Err;

// A WebDriver session drives the start windows, built when it asks for them.
WebKitWebView* create_automated_view(WebKitAutomationSession*, gpointer data) {
  auto* shell = static_cast<GtkShell::Impl*>(data);
  for (const WindowConfig& cfg : shell->config.windows) {
    // Skips windows not marked `create_at_start` and ones already open, so each "create-web-view"
    // request opens the next such window in configuration order, and gives no view once all are
    // open.
    if (!cfg.create_at_start || shell->windows.find(cfg.label)) continue;
    // A failed create ends the search with no view rather than trying the next window.
    if (!shell->windows.create(cfg, cfg.title, true)) return nullptr;
    return shell->windows.find(cfg.label)->view;
  }
  return nullptr;
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* shell = static_cast<GtkShell::Impl*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell->config.product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(create_automated_view), shell);
}

// Copies the label and the window, view and menubar pointers into the test's view of a window.
TestWindow seen(const gtk::Window& w) { return TestWindow{w.config.label, w.window, w.view, w.menubar}; }

}  // namespace

void set_test_settings(GtkShell& shell, TestSettings settings) {
  GtkShell::Impl& impl = ImplAccess::of(shell);
  impl.test = std::move(settings);
  if (impl.test.automation) {
    webkit_web_context_set_automation_allowed(impl.context, TRUE);
    // `&impl` is the handler's data, so each later session reaches this shell's state.
    g_signal_connect(impl.context, "automation-started", G_CALLBACK(automation_started), &impl);
  }
}

bool on_main_thread(GtkShell& shell) { return ImplAccess::of(shell).main.is_current(); }

util::Result<void, ShellError> with_window(
    GtkShell& shell, std::string_view label,
    const std::function<util::Result<void, ShellError>(const TestWindow&)>& work) {
  GtkShell::Impl& impl = ImplAccess::of(shell);
  // The lookup and the work both run on the main thread; a label that is not open becomes
  // `not_open` before `work` is called.
  auto done = impl.main.call([&]() -> util::Result<void, ShellError> {
    gtk::Window* w = impl.windows.find(label);
    if (!w) return Err{gtk::not_open(label)};
    return work(seen(*w));
  });
  // An empty `done` means the shell stopped first; otherwise the work's own result passes through
  // unchanged.
  if (!done) return Err{gtk::stopped()};
  return std::move(*done);
}

bool with_windows(GtkShell& shell, const std::function<void(std::span<const TestWindow>)>& work) {
  GtkShell::Impl& impl = ImplAccess::of(shell);
  return impl.main
      .call([&] {
        std::vector<TestWindow> open;
        // Built anew for each call, so the span handed to `work` lists the windows open at that
        // moment.
        for (const auto& [label, w] : impl.windows.all()) open.push_back(seen(*w));
        work(open);
        return true;
      })
      .has_value();
}

}  // namespace vantory::shell::detail
