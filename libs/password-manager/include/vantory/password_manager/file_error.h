// Why an export file as a whole could not be read.
#pragma once

#include <string>
#include <system_error>
#include <variant>

#include "vantory/util/json/tagged.h"

namespace vantory::password_manager {

// A failure of the file as a whole, with the I/O error's text.
using FileIo = util::json::Tagged<"io", std::string>;
using FilePermissionDenied = util::json::Tagged<"permission_denied", std::string>;
using FileNotFound = util::json::Tagged<"not_found", std::string>;

// The same shape for every format.
using ParseFileError = std::variant<FileIo, FilePermissionDenied, FileNotFound>;

// Classifies an I/O failure by its kind.
ParseFileError parse_file_error(const std::error_code& ec);

}  // namespace vantory::password_manager
