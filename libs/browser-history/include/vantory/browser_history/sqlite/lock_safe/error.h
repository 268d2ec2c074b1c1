// Why a private copy of a browser database could not be made.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

#include "vantory/util/json/mapping.h"

namespace vantory::browser_history::sqlite::lock_safe {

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

}  // namespace vantory::browser_history::sqlite::lock_safe
