#pragma once

#include <string>
#include <variant>

#include "vantory/browser_history/error.h"

namespace vantory::browser_history::chromium {

// "Local State" is not the JSON it should be.
struct Json {
  static constexpr std::string_view tag = "json";
  std::string details;
};

// Why the profiles of a Chromium-family browser cannot be listed.
using GetProfilesError = std::variant<MissingHomeDirectory, PermissionDenied, Io, Json>;

}  // namespace vantory::browser_history::chromium
