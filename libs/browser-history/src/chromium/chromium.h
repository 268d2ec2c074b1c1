// The Chromium family (Chrome, Chromium, Edge): where a browser keeps its
// data, its profiles and its history schema.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "history_reader.h"
#include "vantory/browser_history/browser.h"
#include "vantory/browser_history/browser_profile.h"
#include "vantory/browser_history/chromium/error.h"
#include "vantory/browser_history/profile.h"
#include "vantory/browser_history/sqlite/error.h"
#include "vantory/util/result.h"

namespace vantory::browser_history::chromium {

// ~/.config/google-chrome, ~/.config/chromium or ~/.config/microsoft-edge.
// Precondition: a Chromium-family browser.
std::optional<std::filesystem::path> user_data_dir(Browser browser);

// <user data dir>/<id>/History, for an id that is one plain directory name.
// Does not check that the file exists.
Result<std::filesystem::path, sqlite::Error> history_database_path(const std::filesystem::path& user_data_dir,
                                                                   const BrowserProfile& profile);

// The entries of "Local State" -> profile.info_cache, in the file's order.
Result<std::vector<Profile>, GetProfilesError> list_profiles(Browser browser);

extern const HistorySchema history_schema;

}  // namespace vantory::browser_history::chromium
