// The open windows: each a GTK window with the menu bar above its web view,
// built from its configuration, and closed as the user and its page decide.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "file_drop.h"
#include "page_recovery.h"
#include "vantory/shell/app_config.h"
#include "vantory/shell/gtk_shell.h"
#include "vantory/util/json/value.h"
#include "vantory/util/result.h"

namespace vantory::shell::gtk {

inline constexpr std::string_view close_requested_event = "vantory://close-requested";

struct Window {
  GtkShell::Impl* shell = nullptr;
  WindowConfig config;
  GtkWidget* window = nullptr;
  GtkWidget* box = nullptr;
  GtkWidget* menubar = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  GtkAccelGroup* accel = nullptr;
  GtkCssProvider* background = nullptr;
  // Event name -> the page's listener ids. Emptied when a new page commits.
  std::map<std::string, std::set<std::uint64_t>, std::less<>> listeners;
  // Asked to close while windows of its own were open: it closes once they
  // have gone, unless one of their pages refuses.
  bool closing_after_children = false;
  PageRecovery recovery;
  FileDrop drop;

  bool listens(std::string_view event) const;
  // Runs a script of the shell's in the page.
  void deliver(const std::string& script);
  // The event to the page when it listens for it.
  void emit(std::string_view event, const util::json::Value& payload);
};

class Windows {
 public:
  explicit Windows(GtkShell::Impl& shell) : shell_(shell) {}
  Windows(const Windows&) = delete;
  Windows& operator=(const Windows&) = delete;

  Window* find(std::string_view label);
  // By label.
  const std::map<std::string, std::unique_ptr<Window>, std::less<>>& all() const { return windows_; }
  std::vector<Window*> children_of(const Window& parent);

  // Builds, shows and focuses the window. An `automated` one belongs to a
  // WebDriver session, which closes it.
  util::Result<void, ShellError> create(WindowConfig config, const std::string& title, bool automated = false);

  // Called when the last window has gone.
  void on_last_window_closed(std::function<void()> handler) { last_window_closed_ = std::move(handler); }
  // Destroys every window, without telling anyone the last has gone.
  void destroy_all();

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
  static void on_destroy(GtkWidget*, gpointer data);
  static gboolean on_focus_in(GtkWidget* widget, GdkEvent*, gpointer);
  // Whether the page decides on the close; it destroys the window when it agrees.
  bool close_by_page(Window& w);

  GtkShell::Impl& shell_;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  std::function<void()> last_window_closed_;
};

}  // namespace vantory::shell::gtk
