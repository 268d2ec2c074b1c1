#pragma once

#include <variant>

#include "vantory/password_manager/element_error.h"

namespace vantory::password_manager::apple_passwords {

// Why an Apple Passwords row could not be read.
using ParseElementError = std::variant<MissingTitle, MissingUsername, MissingUrl, RecordTooLong>;

}  // namespace vantory::password_manager::apple_passwords
