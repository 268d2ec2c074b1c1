// Errors of access to a browser database: making the private copy, and the
// read-only connection on its own thread.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "vantory/util/json/mapping.h"

namespace vantory::browser_history::sqlite {

namespace lock_safe {

struct PermissionDenied {
  static constexpr std::string_view tag = "permission_denied";
  std::string details;  // the I/O error's text
};
struct Io {
  static constexpr std::string_view tag = "io";
  std::string details;
};
// The source path has no final file name to copy.
struct MissingFileName {
  static constexpr std::string_view tag = "missing_file_name";
  std::filesystem::path details;
};

using Error = std::variant<PermissionDenied, Io, MissingFileName>;

// Classifies a failed file operation.
Error from_error_code(const std::error_code& ec);

}  // namespace lock_safe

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
