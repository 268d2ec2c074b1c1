/*
 * Maps menu items to fixed string ids and back, builds each item's shell entry with a localized
 * label, and carries out an item's action when the shell reports it.
 */
#include "vantory/app/menu/item.h"

#include <algorithm>
#include <string>

#include "vantory/app/config.h"
#include "vantory/app/window/view.h"

namespace vantory::app::menu {

namespace {
// Indexed by the item's enum value, so the order must match AppMenuItem and all_items.
constexpr std::array<std::string_view, all_items.size()> ids{"notices", "preferences", "filter_rules",
                                                             "discovery_errors", "website"};
}  // namespace

std::string_view id(AppMenuItem item) noexcept { return ids[static_cast<std::size_t>(item)]; }

Result<AppMenuItem, Error> try_from(std::string_view name) {
  // A name not in the table is rejected with an error.
  const auto it = std::find(ids.begin(), ids.end(), name);
  if (it == ids.end()) return Err{Error::message("Invalid menu item")};
  return all_items[static_cast<std::size_t>(it - ids.begin())];
}

shell::OwnItem build(AppMenuItem item, const localize::LocalizationStore& store) {
  // The label key is "menu_" plus the id, such as "menu_filter_rules"; items have no accelerator
  // unless set below.
  shell::OwnItem out{std::string(id(item)), store.get_message("menu_" + std::string(id(item))), std::nullopt};
  // Super and comma.
  if (item == AppMenuItem::preferences) out.accelerator = "<Super>comma";
  return out;
}

void on_menu_event(AppMenuItem item, App& app) {
  switch (item) {
    // A failure to open the window is discarded.
    case AppMenuItem::notices: (void)window::open_window(window::WindowView::notices, app); return;
    case AppMenuItem::preferences: (void)window::open_window(window::WindowView::preferences, app); return;
    case AppMenuItem::filter_rules: (void)window::open_window(window::WindowView::filter_rules, app); return;
    case AppMenuItem::discovery_errors: (void)window::open_window(window::WindowView::discovery_errors, app); return;
    // Our own address: no confirmation, unlike addresses from the pages.
    case AppMenuItem::website: (void)shell::open_detached(std::string(website_url)); return;
  }
}

}  // namespace vantory::app::menu
