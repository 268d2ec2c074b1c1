// What a page may load: the app scheme, and empty frames. Navigation to
// anything else is refused, and so are new windows.
#pragma once

namespace vantory::shell::gtk {

struct Window;

// Applies the policy to the window's web view.
void apply_navigation_policy(Window& w);

}  // namespace vantory::shell::gtk
