/*
 * Maps a system error code to a lock_safe::Error: denied or not-permitted access becomes
 * PermissionDenied, anything else Io, both with the code's text.
 */
#include "vantory/browser_history/sqlite/lock_safe/error.h"

#include "vantory/util/io_error.h"

namespace vantory::browser_history::sqlite::lock_safe {

Error from_error_code(const std::error_code& ec) {
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) {
    return PermissionDenied{util::io_error_text(ec)};
  }
  return Io{util::io_error_text(ec)};
}

}  // namespace vantory::browser_history::sqlite::lock_safe
