// Where each browser keeps its data, and where a profile's history
// database lies. Every call looks the home directory up anew ($HOME when
// set and not empty, else the account database); none when it is unknown.
//
// Profile ids come from files on disk or from the pages, so they are never
// allowed to lead a path elsewhere: a Chromium-family id must be one plain
// directory name; a Firefox id must have no ".." component and may be an
// absolute path only when the Firefox profile store lists it. A refused id
// is an access error of that profile (sqlite / lock_safe / io).
#pragma once

#include <filesystem>
#include <optional>

#include "vantory/browser_history/browser.h"
#include "vantory/browser_history/model/profile.h"
#include "vantory/browser_history/util/sqlite/error.h"
#include "vantory/util/result.h"

namespace vantory::browser_history {

namespace chromium {

// ~/.config/google-chrome, ~/.config/chromium or ~/.config/microsoft-edge.
// Precondition: a Chromium-family browser.
std::optional<std::filesystem::path> user_data_dir(Browser browser);

// <user data dir>/<id>/History. Does not check that the file exists.
Result<std::filesystem::path, sqlite::Error> history_database_path(
    const std::filesystem::path& user_data_dir, const BrowserProfile& profile);

}  // namespace chromium

namespace firefox {

// ~/.mozilla/firefox where it exists, otherwise the location newer
// releases use: $XDG_CONFIG_HOME/mozilla/firefox (~/.config/mozilla/firefox
// when XDG_CONFIG_HOME is unset, empty or relative).
std::optional<std::filesystem::path> data_dir();

// <data dir>/<id>/places.sqlite, or <id>/places.sqlite for an absolute id
// that the profile store lists (the store is read to check). Does not check
// that the file exists.
Result<std::filesystem::path, sqlite::Error> history_database_path(
    const std::filesystem::path& data_dir, const BrowserProfile& profile);

}  // namespace firefox

}  // namespace vantory::browser_history
