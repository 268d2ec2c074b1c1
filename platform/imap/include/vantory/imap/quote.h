// Arguments as IMAP quoted strings.
#pragma once

#include <string>
#include <string_view>

#include "vantory/imap/error.h"
#include "vantory/util/result.h"

namespace vantory::imap {

// `text` in double quotes with backslash and double quote escaped. CR, LF
// and NUL cannot be sent in a quoted string: they are refused
// (invalid_argument) with a text that does not quote the value, which may
// be a password.
Result<std::string, Error> quote_string(std::string_view text);

}  // namespace vantory::imap
