// Why an export file as a whole could not be read.
#pragma once

#include <string>
#include <system_error>
#include <variant>

#include "vantory/util/json/mapping.h"

namespace vantory::password_manager {

// A failure of the file as a whole, with the I/O error's text.
struct FileIo {
  static constexpr std::string_view tag = "io";
  std::string details;
};
struct FilePermissionDenied {
  static constexpr std::string_view tag = "permission_denied";
  std::string details;
};
struct FileNotFound {
  static constexpr std::string_view tag = "not_found";
  std::string details;
};

// The same shape for every format.
using ParseFileError = std::variant<FileIo, FilePermissionDenied, FileNotFound>;

// Classifies an I/O failure by its kind.
ParseFileError parse_file_error(const std::error_code& ec);

}  // namespace vantory::password_manager
