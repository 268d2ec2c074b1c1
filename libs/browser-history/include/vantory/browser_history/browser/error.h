// Errors of profile listing and history reading, per browser family, and the
// per-browser wrappers that tell which browser failed.
#pragma once

#include <string>
#include <variant>

#include "vantory/browser_history/browser.h"
#include "vantory/browser_history/util/sqlite/error.h"

namespace vantory::browser_history {

struct MissingHomeDirectory {
  static constexpr std::string_view tag = "missing_home_directory";
};
struct PermissionDenied {
  static constexpr std::string_view tag = "permission_denied";
};
struct Io {
  static constexpr std::string_view tag = "io";
  std::string details;
};
struct SqliteFailure {
  static constexpr std::string_view tag = "sqlite";
  sqlite::Error details;
};

namespace chromium {
struct Json {
  static constexpr std::string_view tag = "json";
  std::string details;
};
using GetProfilesError = std::variant<MissingHomeDirectory, PermissionDenied, Io, Json>;
}  // namespace chromium

namespace firefox {
struct MissingProfilesDatabase {
  static constexpr std::string_view tag = "missing_profiles_database";
};
struct IniParse {
  static constexpr std::string_view tag = "ini_parse";
  std::string details;  // the INI parser's message
};
using GetProfilesError =
    std::variant<MissingHomeDirectory, PermissionDenied, MissingProfilesDatabase, Io, IniParse,
                 SqliteFailure>;
}  // namespace firefox

// Counting, opening and reading a profile's history fail the same way in
// both families.
using HistoryError = std::variant<MissingHomeDirectory, SqliteFailure>;
using CountHistoryError = HistoryError;
using AccessHistoryError = HistoryError;
using CollectHistoryError = HistoryError;
using CollectHistoryEntryError = std::variant<SqliteFailure>;

// {"type": browser, "details": the browser's error}.
template <class E>
struct BrowserError {
  Browser browser = Browser::chrome;
  E error;
};

template <class E>
util::json::Written to_json(const BrowserError<E>& e) {
  return util::json::write_tagged("type", name_of(e.browser), "details", TRY(util::json::write(e.error)));
}

using BrowserGetProfilesError =
    BrowserError<std::variant<chromium::GetProfilesError, firefox::GetProfilesError>>;
using BrowserCountHistoryError = BrowserError<CountHistoryError>;
using BrowserAccessHistoryError = BrowserError<AccessHistoryError>;
using BrowserCollectHistoryError = BrowserError<CollectHistoryError>;
using BrowserCollectHistoryEntryError = BrowserError<CollectHistoryEntryError>;

util::json::Written to_json(const BrowserGetProfilesError& e);

}  // namespace vantory::browser_history
