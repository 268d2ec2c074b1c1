#pragma once

#include <string>
#include <variant>

#include "vantory/browser_history/error.h"

namespace vantory::browser_history::firefox {

struct MissingProfilesDatabase {
  static constexpr std::string_view tag = "missing_profiles_database";
};
struct IniParse {
  static constexpr std::string_view tag = "ini_parse";
  std::string details;  // the INI parser's message
};

// Why the profiles of Firefox cannot be listed.
using GetProfilesError =
    std::variant<MissingHomeDirectory, PermissionDenied, MissingProfilesDatabase, Io, IniParse, SqliteFailure>;

}  // namespace vantory::browser_history::firefox
