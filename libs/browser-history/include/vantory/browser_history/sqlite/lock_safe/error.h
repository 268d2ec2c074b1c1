// Why a private copy of a browser database could not be made.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

#include "vantory/util/json/tagged.h"

namespace vantory::browser_history::sqlite::lock_safe {

using PermissionDenied = util::json::Tagged<"permission_denied", std::string>;  // the I/O error's text
using Io = util::json::Tagged<"io", std::string>;
// The source path has no final file name to copy.
using MissingFileName = util::json::Tagged<"missing_file_name", std::filesystem::path>;

using Error = std::variant<PermissionDenied, Io, MissingFileName>;

// Classifies a failed file operation.
Error from_error_code(const std::error_code& ec);

}  // namespace vantory::browser_history::sqlite::lock_safe
