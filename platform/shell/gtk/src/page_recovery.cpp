/*
 * Reloads a window's page when its web process ends, unless the last reload after such an end was
 * under ten seconds ago or the process was ended through the API. In every case the window's event
 * listeners are cleared and the end is logged as a warning.
 */
#include "page_recovery.h"

#include <webkit2/webkit2.h>

#include <string>

#include "vantory/util/log.h"
#include "windows.h"

namespace vantory::shell::gtk {

namespace {

void web_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* w = static_cast<Window*>(data);
  w->listeners.clear();  // nobody is left to veto a close
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "it crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it exceeded its memory limit"
                                                                         : "the web engine ended it";
  const gint64 now = g_get_monotonic_time();
  // Example: restarted at 5 s and ended at 12 s, 7 s apart, it stays closed; ended at 16 s, 11 s
  // apart, it reloads and restarted_at moves to 16 s.
  const bool again = w->recovery.restarted_at == 0 || now - w->recovery.restarted_at > 10 * G_USEC_PER_SEC;
  util::log::warning("the page of window \"" + w->config.label + "\" ended (" + why + ")" +
                     (again ? "; loading it again" : "; it ended moments after its last start, so it stays closed"));
  // An end through the API is logged with the reloading wording, but there is no reload and
  // restarted_at stays unchanged.
  if (!again || reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  w->recovery.restarted_at = now;
  webkit_web_view_reload(view);
}

}  // namespace

void recover_ended_pages(Window& w) {
  g_signal_connect(w.view, "web-process-terminated", G_CALLBACK(web_process_gone), &w);
}

}  // namespace vantory::shell::gtk
