#include "file_drop.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "windows.h"

namespace vantory::shell::gtk {

namespace {

using util::json::Value;

constexpr std::string_view drag_drop_event = "vantory://drag-drop";

// Example: a view point of (200,100) at zoom 2.0 gives page position (100,50); a zoom of zero or
// below counts as 1.
void page_position(Window& w, gint x, gint y) {
  gint vx = x, vy = y;
  gtk_widget_translate_coordinates(w.window, GTK_WIDGET(w.view), x, y, &vx, &vy);
  const double zoom = webkit_web_view_get_zoom_level(w.view);
  w.drop.x = vx / (zoom > 0 ? zoom : 1.0);
  w.drop.y = vy / (zoom > 0 ? zoom : 1.0);
}

// Builds {type, paths?, position:{x,y}}; "over" leaves out the paths.
Value drag_payload(const Window& w, const char* type, bool with_paths) {
  Value payload = Value::object();
  payload.add("type", type);
  if (with_paths) {
    Value paths = Value::array();
    for (const auto& p : w.drop.paths) paths.push_back(Value(p));
    payload.add("paths", std::move(paths));
  }
  Value position = Value::object();
  position.add("x", w.drop.x);
  position.add("y", w.drop.y);
  payload.add("position", std::move(position));
  return payload;
}

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

gboolean drag_motion(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer data) {
  auto& w = *static_cast<Window*>(data);
  // A motion cancels a pending leave, so leaving and coming back within one idle turn stays a
  // single drag.
  if (w.drop.leave_source) {
    g_source_remove(w.drop.leave_source);
    w.drop.leave_source = 0;
  }
  page_position(w, x, y);
  if (!w.drop.dragging) {
    w.drop.dragging = true;
    w.drop.paths.clear();
    gtk_drag_get_data(widget, drag, uri_list_atom(), time);  // "enter" goes out with the paths
  } else {
    w.emit(drag_drop_event, drag_payload(w, "over", false));
  }
  // Every motion is accepted as a copy.
  gdk_drag_status(drag, GDK_ACTION_COPY, time);
  return TRUE;
}

void drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
  auto& w = *static_cast<Window*>(data);
  // GTK says "leave" right before a drop too: wait a turn to tell them apart.
  if (w.drop.leave_source) g_source_remove(w.drop.leave_source);
  w.drop.leave_source = g_idle_add(
      [](gpointer d) -> gboolean {
        auto& win = *static_cast<Window*>(d);
        win.drop.leave_source = 0;
        // A drop that came in meanwhile, or a drag that has already ended, sends no "leave".
        if (win.drop.drop_pending || !win.drop.dragging) return G_SOURCE_REMOVE;
        win.drop.dragging = false;
        Value payload = Value::object();
        payload.add("type", "leave");
        win.emit(drag_drop_event, payload);
        return G_SOURCE_REMOVE;
      },
      &w);
}

gboolean drag_drop(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer data) {
  auto& w = *static_cast<Window*>(data);
  page_position(w, x, y);
  // Tells `drag_data_received` to send "drop" and makes the waiting leave stand down.
  w.drop.drop_pending = true;
  gtk_drag_get_data(widget, drag, uri_list_atom(), time);
  return TRUE;
}

void drag_data_received(GtkWidget*, GdkDragContext* drag, gint, gint, GtkSelectionData* selection, guint, guint time,
                        gpointer data) {
  auto& w = *static_cast<Window*>(data);
  // The paths are replaced on each arrival; URIs that `g_filename_from_uri` cannot turn into a
  // local path are skipped, so the list may be empty.
  w.drop.paths.clear();
  if (gchar** uris = gtk_selection_data_get_uris(selection)) {
    for (gchar** u = uris; *u; ++u) {
      // Only local files have a path to hand over.
      if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
        w.drop.paths.emplace_back(path);
        g_free(path);
      }
    }
    g_strfreev(uris);
  }
  if (w.drop.drop_pending) {
    w.emit(drag_drop_event, drag_payload(w, "drop", true));
    // Reports success to the source without asking it to delete the data, then resets the state
    // for the next drag.
    gtk_drag_finish(drag, TRUE, FALSE, time);
    w.drop.drop_pending = false;
    w.drop.dragging = false;
  } else if (w.drop.dragging) {
    w.emit(drag_drop_event, drag_payload(w, "enter", true));
  }
}

}  // namespace

void enable_file_drop(Window& w) {
  // The window, not the web view, takes the drop: the page learns of it
  // through events and the web view never opens the file.
  gtk_drag_dest_unset(GTK_WIDGET(w.view));
  static GtkTargetEntry uri_list{const_cast<gchar*>("text/uri-list"), 0, 0};
  // With no GtkDestDefaults, GTK answers neither motion nor drop by itself; the handlers below
  // call `gdk_drag_status`, `gtk_drag_get_data` and `gtk_drag_finish`.
  gtk_drag_dest_set(w.window, static_cast<GtkDestDefaults>(0), &uri_list, 1, GDK_ACTION_COPY);
  g_signal_connect(w.window, "drag-motion", G_CALLBACK(drag_motion), &w);
  g_signal_connect(w.window, "drag-leave", G_CALLBACK(drag_leave), &w);
  g_signal_connect(w.window, "drag-drop", G_CALLBACK(drag_drop), &w);
  g_signal_connect(w.window, "drag-data-received", G_CALLBACK(drag_data_received), &w);
}

}  // namespace vantory::shell::gtk
