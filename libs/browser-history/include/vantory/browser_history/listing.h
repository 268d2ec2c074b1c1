// Which browsers are installed, and their profiles, for the profile
// commands. Both block the calling thread on file reads (and, for Firefox's
// profile store, on a private database copy); call them from a worker.
#pragma once

#include <vector>

#include "vantory/browser_history/browser.h"
#include "vantory/browser_history/chromium/error.h"
#include "vantory/browser_history/error.h"
#include "vantory/browser_history/firefox/error.h"
#include "vantory/browser_history/profile.h"
#include "vantory/util/result.h"

namespace vantory::browser_history {

// Why a browser's profiles cannot be listed: {"type": browser, "details":
// the family's error}.
using BrowserGetProfilesError = BrowserError<std::variant<chromium::GetProfilesError, firefox::GetProfilesError>>;

util::json::Written to_json(const BrowserGetProfilesError& e);

// The profiles of one browser, or why they cannot be listed (nothing
// partial).
// - Chromium family: the entries of "Local State" -> profile.info_cache, in
//   ascending byte order of their keys (a key given twice keeps its later
//   value); id = the key, name = the entry's "name" trimmed (none when
//   blank), default = the key is exactly "Default".
// - Firefox: the profile store ("Profile Groups/*.sqlite", table Profiles)
//   when it lists any profile; otherwise "profiles.ini" (sections
//   "Profile*" with a Path, in the file's order, kept only when the
//   profile's places.sqlite exists). missing_profiles_database only when
//   neither file exists.
Result<std::vector<Profile>, BrowserGetProfilesError> get_profiles(Browser browser);

// True when the browser's data directory exists (for Firefox either of its
// two locations). Never fails: an unknown home directory answers false.
bool is_installed(Browser browser);

}  // namespace vantory::browser_history
