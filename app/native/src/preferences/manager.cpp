/*
 * Keeps the preferences in memory under a shared mutex, next to the file path. Reads copy the
 * record under the shared lock. set_preferences applies a change and saves under the exclusive
 * lock, and emit_preferences_update sends a fresh copy to every window.
 */
#include "vantory/app/preferences/manager.h"

#include <mutex>
#include <shared_mutex>

#include "json.h"
#include "vantory/app/preferences/persistence.h"
#include "vantory/app/versioned_persistence.h"

namespace vantory::app::preferences {

Result<std::shared_ptr<PreferencesManager>, Error> PreferencesManager::create(Preferences loaded, const App& app) {
  auto path = TRY(versioned_persistence::get_file_path(app, persistence::file_name));
  return std::make_shared<PreferencesManager>(std::move(path), std::move(loaded));
}

Preferences PreferencesManager::get_preferences() const {
  std::shared_lock lock(lock_);
  return preferences_;
}

Result<void, Error> PreferencesManager::set_preferences(const std::function<void(Preferences&)>& change) {
  std::unique_lock lock(lock_);
  // The change stays in memory even when the save that follows fails.
  change(preferences_);
  return persistence::save_preferences(file_path_, preferences_);
}

void emit_preferences_update(App& app, const PreferencesManager& manager) {
  // get_preferences takes the shared lock itself, so this must not be called from inside a
  // set_preferences change.
  app.shell().emit_all(std::string(update_event), json_of(manager.get_preferences()));
}

}  // namespace vantory::app::preferences
