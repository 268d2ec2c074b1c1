// Native file drop: with `file_drop` on, the window (not its web view) takes
// files dropped on it, and its page receives `vantory://drag-drop` events
// (enter with the paths, over, drop with the paths, leave) with positions in
// CSS pixels of the page. The web view never opens a dropped file.
#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace vantory::shell::gtk {

struct Window;

// The drag in progress over one window.
struct FileDrop {
  bool dragging = false;
  bool drop_pending = false;
  guint leave_source = 0;  // the "leave" waiting to tell a leave from a drop
  std::vector<std::string> paths;
  double x = 0, y = 0;  // in the page

  FileDrop() = default;
  FileDrop(const FileDrop&) = delete;
  FileDrop& operator=(const FileDrop&) = delete;
  ~FileDrop() {
    if (leave_source) g_source_remove(leave_source);
  }
};

// Makes the window the drop target in place of its web view.
void enable_file_drop(Window& w);

}  // namespace vantory::shell::gtk
