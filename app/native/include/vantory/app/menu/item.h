// The application's own menu items: four that open a window and one that
// opens the product's web site.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vantory/app/app.h"
#include "vantory/app/error.h"
#include "vantory/app/localize/store.h"
#include "vantory/shell/menu.h"
#include "vantory/util/result.h"

namespace vantory::app::menu {

enum class AppMenuItem : std::uint8_t { notices, preferences, filter_rules, discovery_errors, website };

inline constexpr std::array<AppMenuItem, 5> all_items{AppMenuItem::notices, AppMenuItem::preferences,
                                                      AppMenuItem::filter_rules, AppMenuItem::discovery_errors,
                                                      AppMenuItem::website};

// The item's identifier, which is also its menu event's.
std::string_view id(AppMenuItem item) noexcept;

// The item with exactly this identifier, or the error "Invalid menu item".
Result<AppMenuItem, Error> try_from(std::string_view id);

// The item with its text from the store and its accelerator.
shell::OwnItem build(AppMenuItem item, const localize::LocalizationStore& store);

// What choosing the item does; failures are not reported anywhere (the
// window or the web site simply does not open). Runs on a worker thread.
void on_menu_event(AppMenuItem item, App& app);

}  // namespace vantory::app::menu
