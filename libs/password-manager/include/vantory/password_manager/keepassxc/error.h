#pragma once

#include <variant>

#include "vantory/password_manager/element_error.h"

namespace vantory::password_manager::keepassxc {

// Why a KeePassXC row could not be read: the first missing or invalid value
// in column order, or a record too long to read.
using ParseElementError = std::variant<MissingTitle, MissingUsername, MissingUrl, MissingLastModified, InvalidUrl,
                                       InvalidLastModified, RecordTooLong>;

}  // namespace vantory::password_manager::keepassxc
