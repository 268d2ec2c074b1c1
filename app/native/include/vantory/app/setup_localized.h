// Applies a message catalogue to the desktop: the titles of the windows (of
// those open now and of those opened later) and the application menu.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "vantory/app/app.h"
#include "vantory/app/error.h"
#include "vantory/app/localize/manager.h"
#include "vantory/app/window/view.h"
#include "vantory/runtime/rw_lock.h"
#include "vantory/util/result.h"

namespace vantory::app {

// Shared state: the localized title of every view (what open_window gives
// a new window) and the store each came from. Registered by the first run of
// setup_localized; holds every view once that run has passed it.
class WindowTitles {
 public:
  struct Snapshot {
    std::array<std::string, window::all_views.size()> titles;
    std::uint64_t generation = 0;  // one more for every title taken
  };

  // Notes that a run applies this store; answers the newest store noted so
  // far, which that run applies instead when it is newer.
  localize::StoreSnapshot begin(const localize::StoreSnapshot& store);
  localize::StoreSnapshot newest() const;
  // The view's title from the store of this version, unless a newer store's
  // title is there already.
  void take(window::WindowView view, std::string title, std::uint64_t version);
  Snapshot current() const;
  std::string title(window::WindowView view) const;

 private:
  mutable runtime::RwLock lock_;
  Snapshot current_;
  std::array<std::optional<std::uint64_t>, window::all_views.size()> versions_;
  localize::StoreSnapshot newest_;
};

// Applies `store` view by view: retitles the window of the view when it is
// open, then stores the title for windows opened later; then sets the menu
// built from it. A window that cannot be retitled ends the run with the
// shell's error: the views after it and the menu keep what they had. No lock
// is held while the shell works; when another run began with a newer store
// meanwhile, that one is applied again, so windows and menu end in the
// newest language.
Result<void, Error> setup_localized(App& app, const localize::StoreSnapshot& store);

}  // namespace vantory::app
