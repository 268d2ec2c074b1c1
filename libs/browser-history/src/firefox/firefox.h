// Firefox: where it keeps its data, its profiles and its history schema.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "history_reader.h"
#include "vantory/browser_history/browser_profile.h"
#include "vantory/browser_history/firefox/error.h"
#include "vantory/browser_history/profile.h"
#include "vantory/browser_history/sqlite/error.h"
#include "vantory/util/result.h"

namespace vantory::browser_history::firefox {

// ~/.mozilla/firefox where it exists, otherwise the location newer
// releases use: $XDG_CONFIG_HOME/mozilla/firefox (~/.config/mozilla/firefox
// when XDG_CONFIG_HOME is unset, empty or relative).
std::optional<std::filesystem::path> data_dir();

// <data dir>/<id>/places.sqlite for an id without a ".." component, or
// <id>/places.sqlite for an absolute id that the profile store lists (the
// store is read to check). Does not check that the file exists.
Result<std::filesystem::path, sqlite::Error> history_database_path(const std::filesystem::path& data_dir,
                                                                   const BrowserProfile& profile);

// The profile store when it lists any profile, else "profiles.ini".
Result<std::vector<Profile>, GetProfilesError> list_profiles();

extern const HistorySchema history_schema;

}  // namespace vantory::browser_history::firefox
