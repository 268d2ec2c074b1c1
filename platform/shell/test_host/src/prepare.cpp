#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <utility>

#include "gtk_shell_impl.h"
#include "vantory/shell/test_host.h"

namespace vantory::shell::test_host {

namespace {

// A WebDriver session drives the start windows, built when it asks for them.
WebKitWebView* create_automated_view(WebKitAutomationSession*, gpointer data) {
  auto* shell = static_cast<GtkShell::Impl*>(data);
  for (const WindowConfig& cfg : shell->config.windows) {
    if (!cfg.create_at_start || shell->windows.find(cfg.label)) continue;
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

}  // namespace

void prepare(GtkShell& shell, Options options) {
  GtkShell::Impl& impl = shell.impl();
  impl.windows.console_to_stdout = options.console_to_stdout;
  impl.windows.start_script = std::move(options.start_script);
  if (options.on_dialog_shown) {
    impl.dialogs.on_shown = std::move(options.on_dialog_shown);
  }
  if (options.automation) {
    impl.windows.start_windows_on_request = true;
    webkit_web_context_set_automation_allowed(impl.context, TRUE);
    g_signal_connect(impl.context, "automation-started", G_CALLBACK(automation_started), &impl);
  }
}

}  // namespace vantory::shell::test_host
