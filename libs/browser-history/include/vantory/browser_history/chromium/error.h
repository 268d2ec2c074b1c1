#pragma once

#include <string>
#include <variant>

#include "vantory/browser_history/error.h"
#include "vantory/util/json/tagged.h"

namespace vantory::browser_history::chromium {

// "Local State" is not the JSON it should be.
using Json = util::json::Tagged<"json", std::string>;

// Why the profiles of a Chromium-family browser cannot be listed.
using GetProfilesError = std::variant<MissingHomeDirectory, PermissionDenied, Io, Json>;

}  // namespace vantory::browser_history::chromium
