// Errors of access to a browser database: making the private copy, and the
// read-only connection on its own thread.
#pragma once

#include <string>
#include <variant>

#include "vantory/browser_history/sqlite/lock_safe/error.h"
#include "vantory/util/json/mapping.h"

namespace vantory::browser_history::sqlite {

// The connection thread is gone or dropped a request unanswered.
struct ConnectionClosed {
  static constexpr std::string_view tag = "connection_closed";
};
struct LockSafe {
  static constexpr std::string_view tag = "lock_safe";
  lock_safe::Error details;
};
// SQLite refused to open the copy, or a statement, parameter, row or value failed.
struct Database {
  static constexpr std::string_view tag = "database";
  std::string details;
};

using Error = std::variant<ConnectionClosed, LockSafe, Database>;

}  // namespace vantory::browser_history::sqlite
