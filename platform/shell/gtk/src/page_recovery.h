// The page's web process ended (it crashed, ran out of memory, or the web
// engine gave up on it while it did not respond): the window would stay
// blank for good, so its page starts again, unless it did so moments ago
// and would only end again.
#pragma once

#include <glib.h>

namespace vantory::shell::gtk {

struct Window;

struct PageRecovery {
  // When the page last started again after its process ended (monotonic µs).
  gint64 restarted_at = 0;
};

// Watches the window's web view for the end of its web process.
void recover_ended_pages(Window& w);

}  // namespace vantory::shell::gtk
