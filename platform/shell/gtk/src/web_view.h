// The web view of a window: the bridge's scripts in its page, the shell's
// message handler, settings that keep the page to itself, the navigation
// policy and the recovery of an ended page process.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace vantory::shell::gtk {

struct Window;

struct WebViewOptions {
  std::string start_script;  // run in the page before its own scripts; none when empty
  std::string relay_script;  // run in the relay's world before the relay; none when empty
  bool console_to_stdout = false;
  bool automated = false;  // controlled by a WebDriver session, which closes it
};

// Sets the window's `content` and `view`.
void build_web_view(Window& w, WebKitWebContext* context, const WebViewOptions& options);

}  // namespace vantory::shell::gtk
