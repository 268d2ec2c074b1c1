#pragma once

#include <string>
#include <variant>

#include "vantory/browser_history/error.h"
#include "vantory/util/json/tagged.h"

namespace vantory::browser_history::firefox {

using MissingProfilesDatabase = util::json::Tagged<"missing_profiles_database">;
using IniParse = util::json::Tagged<"ini_parse", std::string>;  // the INI parser's message

// Why the profiles of Firefox cannot be listed.
using GetProfilesError =
    std::variant<MissingHomeDirectory, PermissionDenied, MissingProfilesDatabase, Io, IniParse, SqliteFailure>;

}  // namespace vantory::browser_history::firefox
