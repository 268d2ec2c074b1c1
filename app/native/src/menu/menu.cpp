/*
 * Builds the application menu: an about entry plus Edit, Window and Help submenus that mix
 * standard shell actions with the app's own items, all labelled from the given store. It sets the
 * menu on the shell and registers the menu-event handler only when the marker is newly managed.
 */
#include "vantory/app/menu/menu.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>

#include "vantory/app/menu/item.h"

namespace vantory::app::menu {

namespace {

using shell::Separator;
using shell::StandardAction;
using shell::StandardItem;

// Pairs a standard shell action with the message under `key`.
StandardItem standard(StandardAction action, const localize::LocalizationStore& store, const char* key) {
  return {action, store.get_message(key)};
}

// Marks that the menu event handler is registered with the shell.
struct MenuHandlerRegistered {};

}  // namespace

shell::Menu create_menu(const App& app, const localize::LocalizationStore& store) {
  const shell::AppConfig& config = app.config();
  shell::Menu menu;
  // The about entry takes the product name and version from the app configuration.
  menu.about = {config.product_name, config.version, std::nullopt, {}};

  menu.submenus.push_back(
      {store.get_message("menu_edit"),
       {standard(StandardAction::undo, store, "menu_undo"), standard(StandardAction::redo, store, "menu_redo"),
        Separator{}, standard(StandardAction::cut, store, "menu_cut"),
        standard(StandardAction::copy, store, "menu_copy"), standard(StandardAction::paste, store, "menu_paste"),
        standard(StandardAction::select_all, store, "menu_select_all"), Separator{},
        build(AppMenuItem::preferences, store), build(AppMenuItem::filter_rules, store)}});
  menu.submenus.push_back({store.get_message("menu_window"),
                           {build(AppMenuItem::discovery_errors, store), Separator{},
                            standard(StandardAction::minimize, store, "menu_minimize"),
                            standard(StandardAction::maximize, store, "menu_maximize"),
                            standard(StandardAction::close_window, store, "menu_close")}});
  menu.submenus.push_back({store.get_message("menu_help"),
                           {standard(StandardAction::about, store, "menu_about"), build(AppMenuItem::notices, store),
                            Separator{}, build(AppMenuItem::website, store)}});
  return menu;
}

Result<void, Error> setup_menu(App& app, const localize::LocalizationStore& store) {
  TRY(app.shell().set_menu(create_menu(app, store)).map_error(Error::shell));
  // The handler is added only when manage accepts the marker, so a repeated setup_menu replaces
  // the menu without adding another handler.
  if (app.manage(std::make_shared<MenuHandlerRegistered>())) {
    // Called on the main thread, which takes no lock and never waits for
    // itself: the item's work runs on a worker thread.
    app.shell().on_menu_event([&app](std::string event_id) {
      const auto item = try_from(event_id);
      // Event ids that name no item are ignored.
      if (!item) return;
      app.spawn([&app, item = *item] {
        try {
          on_menu_event(item, app);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "vantory: menu item %s: %s\n", std::string(id(item)).c_str(), e.what());
        }
      });
    });
  }
  return ok;
}

}  // namespace vantory::app::menu
