// Profile ids come from files on disk or from the pages, so they are never
// allowed to lead a path elsewhere: a Chromium-family id must be one plain
// directory name; a Firefox id must have no ".." component and may be an
// absolute path only when the Firefox profile store lists it. A refused id
// is an access error of that profile (sqlite / lock_safe / io).
#pragma once

#include "vantory/browser_history/sqlite/error.h"

namespace vantory::browser_history {

// The error of a refused profile id. Its text does not quote the id.
sqlite::Error unsafe_profile_id_error();

}  // namespace vantory::browser_history
