/*
 * Builds a window's web view and attaches the shell's behaviour to it. A new user content manager
 * gets the scripts first, then the message handler, and only then is the view created on it, with
 * settings that forbid script-opened windows and developer tools. The navigation policy, load
 * tracking and crash recovery are connected afterwards, and for automated sessions so is closing
 * the window when the view closes.
 */
#include "web_view.h"

#include "bridge.h"
#include "navigation_policy.h"
#include "page_calls.h"
#include "page_recovery.h"
#include "windows.h"

namespace vantory::shell::gtk {

namespace {

void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A new document has its own listeners; the old page's are gone.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Window*>(data)->listeners.clear();
}

void automated_view_closed(WebKitWebView*, gpointer data) {
  gtk_widget_destroy(static_cast<Window*>(data)->window);  // the session ends the window
}

void add_script(WebKitUserContentManager* content, const std::string& source, const char* world) {
  // Scripts are injected only into pages matching this pattern; WebKit reads the list up to its
  // null terminator.
  const char* const allow[] = {"app://localhost/*", nullptr};
  // A null world puts the script in the page's own world; a named world keeps it apart from the
  // page's scripts.
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, allow, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The content manager holds its own reference, so this one is dropped.
  webkit_user_script_unref(script);
}

}  // namespace

void build_web_view(Window& w, WebKitWebContext* context, const WebViewOptions& options) {
  w.content = webkit_user_content_manager_new();
  // Added in a fixed order: the page's bridge, then the optional relay and the relay in the
  // bridge's world, then the optional start script.
  add_script(w.content, std::string(page_bridge_script()), nullptr);
  if (!options.relay_script.empty()) add_script(w.content, options.relay_script, bridge_world);
  add_script(w.content, std::string(relay_script()), bridge_world);
  if (!options.start_script.empty()) add_script(w.content, options.start_script, nullptr);
  // The message handler is registered on the content manager before the view exists.
  receive_page_calls(w);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, options.console_to_stdout);
  w.view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", w.content,
                                   "settings", settings, "is-controlled-by-automation", options.automated, nullptr));
  // The view keeps the settings, so the local reference is dropped.
  g_object_unref(settings);
  apply_navigation_policy(w);
  g_signal_connect(w.view, "load-changed", G_CALLBACK(load_changed), &w);
  recover_ended_pages(w);
  // Only automation sessions tie the window's life to the view's close signal.
  if (options.automated) g_signal_connect(w.view, "close", G_CALLBACK(automated_view_closed), &w);
}

}  // namespace vantory::shell::gtk
