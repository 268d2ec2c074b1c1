// Errors of reading a profile's history, the same in both browser families,
// and the wrapper that tells which browser failed.
#pragma once

#include <string>
#include <variant>

#include "vantory/browser_history/browser.h"
#include "vantory/browser_history/sqlite/error.h"
#include "vantory/util/json/tagged.h"

namespace vantory::browser_history {

using MissingHomeDirectory = util::json::Tagged<"missing_home_directory">;
using PermissionDenied = util::json::Tagged<"permission_denied">;
using Io = util::json::Tagged<"io", std::string>;
using SqliteFailure = util::json::Tagged<"sqlite", sqlite::Error>;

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
