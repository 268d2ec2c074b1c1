// The current preferences of the process, shared by every command.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "vantory/app/app.h"
#include "vantory/app/error.h"
#include "vantory/app/preferences/preferences.h"
#include "vantory/runtime/rw_lock.h"
#include "vantory/util/result.h"

namespace vantory::app::preferences {

class PreferencesManager {
 public:
  // Takes over the loaded preferences; fails without a data directory.
  static Result<std::shared_ptr<PreferencesManager>, Error> create(Preferences loaded, const App& app);

  PreferencesManager(std::filesystem::path file_path, Preferences preferences)
      : file_path_(std::move(file_path)), preferences_(std::move(preferences)) {}

  // A copy taken under the read lock.
  Preferences get_preferences() const;

  // Applies `change` and saves the whole record, both under the write lock,
  // so saves never overlap and readers wait for a save in progress. A failed
  // save keeps the change in memory: later readers and the next save see it.
  Result<void, Error> set_preferences(const std::function<void(Preferences&)>& change);

  const std::filesystem::path& file_path() const noexcept { return file_path_; }

 private:
  const std::filesystem::path file_path_;
  mutable runtime::RwLock lock_;
  Preferences preferences_;
};

// Sends "app://preferences/update" with a fresh copy of the whole record to
// every window. Called with no lock held.
void emit_preferences_update(App& app, const PreferencesManager& manager);

inline constexpr std::string_view update_event = "app://preferences/update";

}  // namespace vantory::app::preferences
