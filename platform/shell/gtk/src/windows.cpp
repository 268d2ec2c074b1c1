/*
 * Keeps the open windows in a map keyed by label and builds each one: the web view first, then a
 * GTK toplevel holding a vertical box around that view, then the page load from the app origin.
 * Closing runs through GTK signals. delete-event lets a window's children close first, then lets
 * its page veto by listening for the close-requested event. destroy releases the window's objects,
 * erases it from the map and posts a step that resumes a parent waiting for its children. The
 * last-window handler runs when the map empties, except during destroy_all.
 */
#include "windows.h"

#include "app_scheme.h"
#include "bridge.h"
#include "gtk_shell_impl.h"
#include "web_view.h"

namespace vantory::shell::gtk {

using util::Err;

// True only when the event has at least one listener id; an entry whose set was emptied by
// unlisten counts as not listening.
bool Window::listens(std::string_view event) const {
  const auto it = listeners.find(event);
  return it != listeners.end() && !it->second.empty();
}

// No cancellable, callback or result is passed, so nothing about the script's outcome comes back
// here.
void Window::deliver(const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// A page that does not listen gets no delivery script at all.
void Window::emit(std::string_view event, const util::json::Value& payload) {
  if (!listens(event)) return;
  deliver(event_delivery_script(event, payload));
}

// The pointer is non-owning; it dangles once on_destroy erases the entry.
Window* Windows::find(std::string_view label) {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

// Scans every window and compares its configured parent label with this window's label, so the
// result follows the map's order by label.
std::vector<Window*> Windows::children_of(const Window& parent) {
  std::vector<Window*> out;
  for (auto& [label, w] : windows_) {
    if (w->config.parent == parent.config.label) out.push_back(w.get());
  }
  return out;
}

// A duplicate label is refused before anything is built, so no GTK or WebKit object is made for
// it.
util::Result<void, ShellError> Windows::create(WindowConfig cfg, const std::string& title, bool automated) {
  if (find(cfg.label)) return Err{ShellError{"A window labelled \"" + cfg.label + "\" is already open"}};
  auto w = std::make_unique<Window>();
  w->shell = &shell_;
  w->config = std::move(cfg);
  const WindowConfig& c = w->config;
  // The web view comes first: the size request, the packing and the signals below all use w->view.
  build_web_view(
      *w, shell_.context,
      WebViewOptions{shell_.test.start_script, shell_.test.relay_script, shell_.test.console_to_stdout, automated});

  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(w->window);
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_default_size(window, static_cast<gint>(c.size.width), static_cast<gint>(c.size.height));
  gtk_window_set_resizable(window, c.resizable);
  // The fixed size goes on the view, not the window, so it does not include the menu bar above it.
  if (!c.resizable) {
    // A fixed window takes the size of its content.
    gtk_widget_set_size_request(GTK_WIDGET(w->view), static_cast<gint>(c.size.width), static_cast<gint>(c.size.height));
  } else if (c.min_size) {
    gtk_widget_set_size_request(GTK_WIDGET(w->view), static_cast<gint>(c.min_size->width),
                                static_cast<gint>(c.min_size->height));
  }
  // A parent that is not open is skipped and the window is not transient, though children_of still
  // counts it by its configured label.
  if (c.parent) {
    if (Window* parent = find(*c.parent)) gtk_window_set_transient_for(window, GTK_WINDOW(parent->window));
  }
  if (shell_.icon) gtk_window_set_icon(window, shell_.icon);
  w->accel = gtk_accel_group_new();
  gtk_window_add_accel_group(window, w->accel);
  w->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(w->window), w->box);
  gtk_box_pack_end(GTK_BOX(w->box), GTK_WIDGET(w->view), TRUE, TRUE, 0);
  shell_.menus.install(*w);

  // Each handler gets the raw Window pointer; on_destroy disconnects by that pointer before the
  // Window is freed.
  g_signal_connect(w->window, "delete-event", G_CALLBACK(on_delete), w.get());
  g_signal_connect(w->window, "destroy", G_CALLBACK(on_destroy), w.get());
  g_signal_connect(w->window, "focus-in-event", G_CALLBACK(on_focus_in), w.get());
  if (c.file_drop) enable_file_drop(*w);

  const std::string uri = std::string(app_origin) + "/" + c.page;
  webkit_web_view_load_uri(w->view, uri.c_str());
  // Taken before the move, since w is empty once the map owns the Window.
  Window& ref = *w;
  windows_.emplace(c.label, std::move(w));
  gtk_widget_show_all(ref.window);
  gtk_window_present(GTK_WINDOW(ref.window));
  // Focus goes to the view so key presses reach the page straight away.
  gtk_widget_grab_focus(GTK_WIDGET(ref.view));
  return {};
}

void Windows::destroy_all() {
  // With the handler cleared, the last erase in on_destroy calls nothing.
  last_window_closed_ = nullptr;  // the windows go because the shell goes
  while (!windows_.empty()) gtk_widget_destroy(windows_.begin()->second->window);
}

// TRUE keeps GTK from destroying the window; FALSE lets the default handler destroy it, which runs
// on_destroy.
gboolean Windows::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  Windows& self = w->shell->windows;
  // The windows that belong to it close first, each as its own close
  // button closes it (their pages may still save or ask); this one follows
  // when the last of them has gone.
  if (const auto children = self.children_of(*w); !children.empty()) {
    // A second close request while the children are still closing does nothing, so no child is
    // asked twice.
    if (!w->closing_after_children) {
      w->closing_after_children = true;
      for (Window* child : children) gtk_window_close(GTK_WINDOW(child->window));
    }
    // For example, with two children open, the first delete closes both and returns TRUE; the
    // parent stays until the posted step after the second destroy.
    return TRUE;
  }
  return self.close_by_page(*w) ? TRUE : FALSE;
}

bool Windows::close_by_page(Window& w) {
  // Without a listener the caller returns FALSE and GTK destroys the window; with one, the window
  // stays until the page acts.
  if (!w.listens(close_requested_event)) return false;
  w.emit(close_requested_event, util::json::Value());
  return true;
}

void Windows::on_destroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  GtkShell::Impl* shell = w->shell;
  Windows& self = shell->windows;
  for (gpointer object :
       {static_cast<gpointer>(w->window), static_cast<gpointer>(w->view), static_cast<gpointer>(w->content)}) {
    // Disconnecting by data on all three objects keeps any later signal from reaching the freed
    // Window.
    g_signal_handlers_disconnect_matched(object, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, w);
  }
  g_object_unref(w->content);
  g_object_unref(w->accel);
  if (w->background) g_object_unref(w->background);
  // Copied before the erase, which destroys the Window and its config.
  const std::optional<std::string> parent = w->config.parent;
  const auto it = self.windows_.find(w->config.label);
  // The pointer is compared too, so another window under the same label is not erased.
  if (it != self.windows_.end() && it->second.get() == w) self.windows_.erase(it);
  if (self.windows_.empty() && self.last_window_closed_) self.last_window_closed_();
  if (parent) {
    // After this window's own teardown: a parent that waited for it goes on closing.
    shell->main.post([&self, label = *parent] {
      Window* waiting = self.find(label);
      // Stops when the parent has gone, no longer waits (a child's page refused), or still has
      // children open.
      if (!waiting || !waiting->closing_after_children || !self.children_of(*waiting).empty()) return;
      waiting->closing_after_children = false;
      // The parent's own page may still veto; without a listener it is destroyed outright.
      if (!self.close_by_page(*waiting)) gtk_widget_destroy(waiting->window);
    });
  }
}

gboolean Windows::on_focus_in(GtkWidget* widget, GdkEvent*, gpointer) {
  // Clears the hint that request_attention sets; FALSE lets the default focus handling run too.
  gtk_window_set_urgency_hint(GTK_WINDOW(widget), FALSE);
  return FALSE;
}

}  // namespace vantory::shell::gtk
