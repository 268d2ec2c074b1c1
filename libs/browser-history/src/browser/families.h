// What the browser-level entry points dispatch to, per family.
#pragma once

#include <vector>

#include "browser/history_reader.h"
#include "vantory/browser_history/browser/error.h"
#include "vantory/browser_history/browser/profile.h"

namespace vantory::browser_history {

namespace chromium {
Result<std::vector<Profile>, GetProfilesError> list_profiles(Browser browser);
extern const detail::HistorySchema history_schema;
}  // namespace chromium

namespace firefox {
Result<std::vector<Profile>, GetProfilesError> list_profiles();
extern const detail::HistorySchema history_schema;
}  // namespace firefox

// The text of a refused profile id. It does not quote the id.
sqlite::Error unsafe_profile_id_error();

}  // namespace vantory::browser_history
