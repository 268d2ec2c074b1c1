// Applies a message catalogue to the desktop: the titles of the windows (of
// those open now and of those opened later) and the application menu.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "vantory/app/app.h"
#include "vantory/app/error.h"
#include "vantory/app/localize/manager.h"
#include "vantory/app/window/view.h"
#include "vantory/runtime/rw_lock.h"
#include "vantory/util/result.h"

namespace vantory::app {

// Shared state: the localized title of every view (what open_window gives
// a new window) and the store they came from. Registered by the first run of
// setup_localized; holds every view from then on.
class WindowTitles {
 public:
  struct Snapshot {
    std::array<std::string, window::all_views.size()> titles;
    localize::StoreSnapshot store;
    std::uint64_t generation = 0;  // one more for every update that took
  };

  // Takes the titles of the store unless a newer store was applied already.
  // Answers what holds afterwards.
  Snapshot update(const localize::StoreSnapshot& store);
  Snapshot current() const;
  std::string title(window::WindowView view) const;

 private:
  mutable runtime::RwLock lock_;
  Snapshot current_;
};

// Stores the titles of `store`, then retitles the open windows and sets the
// menu built from it. No lock is held while the shell works; when another
// run stored newer titles meanwhile, those are applied again, so windows and
// menu end in the newest language. Fails with the shell's error of the
// first title or of the menu that could not be set.
Result<void, Error> setup_localized(App& app, const localize::StoreSnapshot& store);

}  // namespace vantory::app
