// Errors of access to a browser database: making the private copy, and the
// read-only connection on its own thread.
#pragma once

#include <string>
#include <variant>

#include "vantory/browser_history/sqlite/lock_safe/error.h"
#include "vantory/util/json/tagged.h"

namespace vantory::browser_history::sqlite {

// The connection thread is gone or dropped a request unanswered.
using ConnectionClosed = util::json::Tagged<"connection_closed">;
using LockSafe = util::json::Tagged<"lock_safe", lock_safe::Error>;
// SQLite refused to open the copy, or a statement, parameter, row or value failed.
using Database = util::json::Tagged<"database", std::string>;

using Error = std::variant<ConnectionClosed, LockSafe, Database>;

}  // namespace vantory::browser_history::sqlite
