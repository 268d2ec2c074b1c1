// The application menu: Edit, Window and Help, in the current language.
#pragma once

#include "vantory/app/app.h"
#include "vantory/app/error.h"
#include "vantory/app/localize/store.h"
#include "vantory/shell/menu.h"
#include "vantory/util/result.h"

namespace vantory::app::menu {

shell::Menu create_menu(const App& app, const localize::LocalizationStore& store);

// Sets the menu built from the store on every window, and registers the
// handler of its own items' events the first time only (so a click is
// handled once however often the language changed).
Result<void, Error> setup_menu(App& app, const localize::LocalizationStore& store);

}  // namespace vantory::app::menu
