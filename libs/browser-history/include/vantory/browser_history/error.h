// Errors of reading a profile's history, the same in both browser families,
// and the wrapper that tells which browser failed.
#pragma once

#include <string>
#include <variant>

#include "vantory/browser_history/browser.h"
#include "vantory/browser_history/sqlite/error.h"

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

using BrowserCountHistoryError = BrowserError<CountHistoryError>;
using BrowserAccessHistoryError = BrowserError<AccessHistoryError>;
using BrowserCollectHistoryError = BrowserError<CollectHistoryError>;
using BrowserCollectHistoryEntryError = BrowserError<CollectHistoryEntryError>;

}  // namespace vantory::browser_history
