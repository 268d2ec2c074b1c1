#include "vantory/app/setup_localized.h"

#include <shared_mutex>

#include "vantory/app/menu/menu.h"

namespace vantory::app {

localize::StoreSnapshot WindowTitles::begin(const localize::StoreSnapshot& store) {
  std::unique_lock lock(lock_);
  if (!newest_.store || store.version > newest_.version) newest_ = store;
  return newest_;
}

localize::StoreSnapshot WindowTitles::newest() const {
  std::shared_lock lock(lock_);
  return newest_;
}

void WindowTitles::take(window::WindowView view, std::string title, std::uint64_t version) {
  std::unique_lock lock(lock_);
  auto& taken = versions_[static_cast<std::size_t>(view)];
  if (taken && *taken > version) return;
  taken = version;
  current_.titles[static_cast<std::size_t>(view)] = std::move(title);
  ++current_.generation;
}

WindowTitles::Snapshot WindowTitles::current() const {
  std::shared_lock lock(lock_);
  return current_;
}

std::string WindowTitles::title(window::WindowView view) const {
  std::shared_lock lock(lock_);
  if (!versions_[static_cast<std::size_t>(view)]) {
    throw BrokenInvariant("Missing window title for " + std::string(window::label(view)));
  }
  return current_.titles[static_cast<std::size_t>(view)];
}

Result<void, Error> setup_localized(App& app, const localize::StoreSnapshot& store) {
  app.manage(std::make_shared<WindowTitles>());
  const auto titles = app.state<WindowTitles>();
  localize::StoreSnapshot applying = titles->begin(store);
  for (;;) {
    for (const window::WindowView view : window::all_views) {
      std::string title = applying.store->get_message(window::title_key(view));
      // A title is kept for later windows only once its open window took it.
      TRY(app.shell().set_title_if_open(std::string(window::label(view)), title).map_error(Error::shell));
      titles->take(view, std::move(title), applying.version);
    }
    TRY(menu::setup_menu(app, *applying.store));
    // A run that began with a newer store meanwhile may have been overtaken
    // by our calls to the shell: the newest is applied once more.
    const localize::StoreSnapshot newest = titles->newest();
    if (newest.version <= applying.version) return ok;
    applying = newest;
  }
}

}  // namespace vantory::app
