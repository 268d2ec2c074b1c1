#include "vantory/app/setup_localized.h"

#include <shared_mutex>

#include "vantory/app/menu/menu.h"

namespace vantory::app {

WindowTitles::Snapshot WindowTitles::update(const localize::StoreSnapshot& store) {
  std::unique_lock lock(lock_);
  if (current_.store.store && store.version < current_.store.version) return current_;
  for (const window::WindowView view : window::all_views) {
    current_.titles[static_cast<std::size_t>(view)] = store.store->get_message(window::title_key(view));
  }
  current_.store = store;
  ++current_.generation;
  return current_;
}

WindowTitles::Snapshot WindowTitles::current() const {
  std::shared_lock lock(lock_);
  return current_;
}

std::string WindowTitles::title(window::WindowView view) const {
  std::shared_lock lock(lock_);
  if (!current_.store.store) throw BrokenInvariant("Missing window title for " + std::string(window::label(view)));
  return current_.titles[static_cast<std::size_t>(view)];
}

namespace {

Result<void, Error> apply(App& app, const WindowTitles::Snapshot& snapshot) {
  for (const window::WindowView view : window::all_views) {
    TRY(app.shell()
            .set_title_if_open(std::string(window::label(view)), snapshot.titles[static_cast<std::size_t>(view)])
            .map_error(Error::shell));
  }
  return menu::setup_menu(app, *snapshot.store.store);
}

}  // namespace

Result<void, Error> setup_localized(App& app, const localize::StoreSnapshot& store) {
  app.manage(std::make_shared<WindowTitles>());
  const auto titles = app.state<WindowTitles>();
  WindowTitles::Snapshot applied = titles->update(store);
  for (;;) {
    TRY(apply(app, applied));
    WindowTitles::Snapshot latest = titles->current();
    if (latest.generation == applied.generation) return ok;
    // Another run stored newer titles while the shell worked on ours; its
    // own calls may have been overtaken by ours, so apply the newest again.
    applied = std::move(latest);
  }
}

}  // namespace vantory::app
