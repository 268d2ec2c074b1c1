// Errors of reading an export, by format: the whole file, or one row. A
// format's wrapper is tagged with the format's name; the wrappers stand in
// the order of ExportFormat.
#pragma once

#include <string>
#include <variant>

#include "vantory/password_manager/apple_passwords/error.h"
#include "vantory/password_manager/file_error.h"
#include "vantory/password_manager/keepassxc/error.h"
#include "vantory/util/json/tagged.h"

namespace vantory::password_manager {

// File-level error of a run, by format; or the failed deletion afterwards.
using ApplePasswordsFileError = util::json::Tagged<"apple_passwords", ParseFileError>;
using KeePassXcFileError = util::json::Tagged<"keepass_xc", ParseFileError>;
using DeleteFile = util::json::Tagged<"delete_file", std::string>;
using ExportFileParseFileError = std::variant<ApplePasswordsFileError, KeePassXcFileError, DeleteFile>;

// Row-level error, by format.
using ApplePasswordsElementError = util::json::Tagged<"apple_passwords", apple_passwords::ParseElementError>;
using KeePassXcElementError = util::json::Tagged<"keepass_xc", keepassxc::ParseElementError>;
using ExportFileParseElementError = std::variant<ApplePasswordsElementError, KeePassXcElementError>;

}  // namespace vantory::password_manager
