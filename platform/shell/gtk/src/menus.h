// The application menu: a menu bar above the page of every window, built
// from the current `Menu`; standard items act on the window and its page,
// the program's own items send menu events.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vantory/shell/gtk_shell.h"
#include "vantory/shell/menu.h"

namespace vantory::shell::gtk {

struct Window;

class Menus {
 public:
  explicit Menus(GtkShell::Impl& shell) : shell_(shell) {}
  Menus(const Menus&) = delete;
  Menus& operator=(const Menus&) = delete;

  // Replaces the menu on every open window and the windows to come.
  void set(Menu menu);
  // The window's menu bar from the current menu; none without one.
  void install(Window& w);
  // Called on the main thread with the id of a chosen item of the program's.
  void add_handler(std::function<void(std::string id)> handler) { handlers_.push_back(std::move(handler)); }

 private:
  static void item_activated(GtkMenuItem*, gpointer data);
  GtkWidget* item(Window& w, const MenuItem& item);

  GtkShell::Impl& shell_;
  std::optional<Menu> menu_;
  std::vector<std::function<void(std::string)>> handlers_;
};

}  // namespace vantory::shell::gtk
