/*
 * Connects two web view signals that keep a page on the application's own pages. decide_policy
 * lets a navigation through only to an app page or an empty frame, refuses every request for a new
 * window, and logs each refusal with the window's label. refuse_new_view answers the view's create
 * signal without making a view.
 */
#include "navigation_policy.h"

#include <webkit2/webkit2.h>

#include <string_view>

#include "app_scheme.h"
#include "vantory/util/log.h"
#include "windows.h"

namespace vantory::shell::gtk {

namespace {

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  const auto* w = static_cast<const Window*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // A request without a URI becomes an empty text rather than a null pointer inside the
      // string_view.
      const std::string_view target = uri ? uri : "";
      // Frames may start empty; everything with content comes from the app.
      if (is_app_page(target) || target == "about:blank" || target == "about:srcdoc") {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
        // Not where to: a page's address is the user's data.
        util::log::info("the page of window \"" + w->config.label +
                        "\" tried to leave the application's pages; refused");
      }
      // TRUE tells WebKit the decision was taken here.
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      util::log::info("the page of window \"" + w->config.label + "\" tried to open a window; refused");
      return TRUE;
    // Other decision types, such as responses, are left to WebKit's default handling.
    default: return FALSE;
  }
}

// Returning null from create means no new view is made.
GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void apply_navigation_policy(Window& w) {
  g_signal_connect(w.view, "decide-policy", G_CALLBACK(decide_policy), &w);
  g_signal_connect(w.view, "create", G_CALLBACK(refuse_new_view), &w);
}

}  // namespace vantory::shell::gtk
