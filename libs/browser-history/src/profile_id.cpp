/*
 * Builds the error for a refused profile id as a lock-safe I/O failure.
 */
#include "profile_id.h"

namespace vantory::browser_history {

sqlite::Error unsafe_profile_id_error() {
  return sqlite::LockSafe{sqlite::lock_safe::Io{"the profile id does not name a profile directory of the browser"}};
}

}  // namespace vantory::browser_history
