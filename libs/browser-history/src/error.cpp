/*
 * Turns a failed file operation into one of the private-copy error kinds, and writes a browser's
 * profile-listing error as JSON tagged by browser.
 */
#include <system_error>

#include "vantory/util/io_error.h"

#include "vantory/browser_history/browser/error.h"
#include "vantory/browser_history/util/sqlite/error.h"

namespace vantory::browser_history {

namespace sqlite::lock_safe {

Error from_error_code(const std::error_code& ec) {
  // Both EACCES and EPERM count as denied permission. Every other code becomes Io, keeping the
  // error's text.
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) {
    return PermissionDenied{util::io_error_text(ec)};
  }
  return Io{util::io_error_text(ec)};
}

}  // namespace sqlite::lock_safe

util::json::Written to_json(const BrowserGetProfilesError& e) {
  // TRY makes a failure to write the inner family error the result of the whole call.
  return util::json::write_tagged(
      "type", name_of(e.browser), "details",
      TRY(std::visit([](const auto& inner) { return util::json::write(inner); }, e.error)));
}

}  // namespace vantory::browser_history
