/*
 * Builds each window's GTK menu bar from the stored menu and turns a chosen item into an action.
 * set stores the menu and calls install on every open window. install discards the window's old
 * bar and calls item for each entry, which ties a heap-allocated ItemAction to the widget's
 * activate signal. item_activated reads that action: an own item's id goes to every registered
 * handler, and a standard action is run on its window, found again by label, acting on the web
 * view or the GTK window.
 */
#include "menus.h"

#include <webkit2/webkit2.h>

#include <variant>

#include "gtk_shell_impl.h"

namespace vantory::shell::gtk {

namespace {

// What a menu item does when chosen.
struct ItemAction {
  // The shell rather than a window pointer: item_activated looks the window up by this label at
  // each choice, so a window closed since the bar was built makes a standard action do nothing.
  GtkShell::Impl* shell;
  std::string window;
  std::variant<StandardAction, std::string> what;  // a standard action or an own item's id
};

}  // namespace

void Menus::set(Menu menu) {
  menu_ = std::move(menu);
  // Every open window's bar is rebuilt, and install destroys the old bar and with it the old
  // items' actions.
  for (auto& [label, w] : shell_.windows.all()) install(*w);
}

void Menus::item_activated(GtkMenuItem*, gpointer data) {
  auto* action = static_cast<ItemAction*>(data);
  GtkShell::Impl* shell = action->shell;
  if (const auto* id = std::get_if<std::string>(&action->what)) {
    // A copy: a handler may replace the menu, and with it this action.
    const std::string chosen = *id;
    // The handler list is copied as well, so a handler that adds another handler does not change
    // the vector being walked.
    const auto handlers = shell->menus.handlers_;
    for (const auto& handler : handlers) handler(chosen);
    return;
  }
  Window* w = shell->windows.find(action->window);
  if (!w) return;
  const auto standard = std::get<StandardAction>(action->what);
  const auto edit = [&](const char* command) { webkit_web_view_execute_editing_command(w->view, command); };
  switch (standard) {
    case StandardAction::undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
    case StandardAction::redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
    case StandardAction::cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
    case StandardAction::copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
    case StandardAction::paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
    case StandardAction::select_all: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    case StandardAction::minimize: gtk_window_iconify(GTK_WINDOW(w->window)); break;
    // Maximize toggles: a window already maximized is restored instead.
    case StandardAction::maximize:
      if (gtk_window_is_maximized(GTK_WINDOW(w->window))) {
        gtk_window_unmaximize(GTK_WINDOW(w->window));
      } else {
        gtk_window_maximize(GTK_WINDOW(w->window));
      }
      break;
    case StandardAction::close_window: gtk_window_close(GTK_WINDOW(w->window)); break;
    case StandardAction::about: shell->dialogs.show_about(*w, shell->menus.menu_->about); break;
  }
}

GtkWidget* Menus::item(Window& w, const MenuItem& item) {
  // A separator gets no action and no signal.
  if (std::holds_alternative<Separator>(item)) return gtk_separator_menu_item_new();
  std::string text;
  std::variant<StandardAction, std::string> what;
  // Only own items carry an accelerator, so this stays null for standard items.
  const std::optional<std::string>* accelerator = nullptr;
  if (const auto* standard = std::get_if<StandardItem>(&item)) {
    text = standard->text;
    what = standard->action;
  } else {
    const auto& own = std::get<OwnItem>(item);
    text = own.text;
    what = own.id;
    accelerator = &own.accelerator;
  }
  GtkWidget* widget = gtk_menu_item_new_with_label(text.c_str());
  // One action per widget, freed by the destroy notifier below when the handler's closure is
  // released, as when the widget is destroyed.
  auto* action = new ItemAction{&shell_, w.config.label, std::move(what)};
  g_signal_connect_data(
      widget, "activate", G_CALLBACK(item_activated), action,
      [](gpointer data, GClosure*) { delete static_cast<ItemAction*>(data); }, static_cast<GConnectFlags>(0));
  if (accelerator && *accelerator) {
    guint key = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse((*accelerator)->c_str(), &key, &mods);
    // An accelerator text that GTK cannot parse leaves key at zero, and the item then has no
    // shortcut.
    if (key != 0) gtk_widget_add_accelerator(widget, "activate", w.accel, key, mods, GTK_ACCEL_VISIBLE);
  }
  return widget;
}

void Menus::install(Window& w) {
  // Destroying the old bar first keeps a second call from stacking two bars in the window.
  if (w.menubar) gtk_widget_destroy(w.menubar);
  w.menubar = nullptr;
  // With no menu set yet, the window has no bar at all.
  if (!menu_) return;
  GtkWidget* bar = gtk_menu_bar_new();
  for (const Submenu& sub : menu_->submenus) {
    GtkWidget* top = gtk_menu_item_new_with_label(sub.text.c_str());
    GtkWidget* items = gtk_menu_new();
    // The submenu uses the window's accel group, the same one item() registers accelerators in, so
    // the shortcuts show beside the items and work.
    gtk_menu_set_accel_group(GTK_MENU(items), w.accel);
    for (const MenuItem& entry : sub.items) gtk_menu_shell_append(GTK_MENU_SHELL(items), item(w, entry));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), items);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  gtk_box_pack_start(GTK_BOX(w.box), bar, FALSE, FALSE, 0);
  // pack_start appends the bar; moving it to the first slot of the window's box puts it ahead of
  // whatever was packed earlier.
  gtk_box_reorder_child(GTK_BOX(w.box), bar, 0);
  gtk_widget_show_all(bar);
  w.menubar = bar;
}

}  // namespace vantory::shell::gtk
