// Apple Passwords CSV exports.
#pragma once

#include <array>
#include <string_view>

#include "vantory/password_manager/apple_passwords/error.h"
#include "vantory/password_manager/error.h"
#include "vantory/password_manager/export_slice.h"
#include "vantory/util/result.h"

namespace vantory::password_manager::apple_passwords {

// The format's adapter (see format.h).
struct Format {
  static constexpr std::string_view name = "apple_passwords";
  static constexpr std::string_view display_name = "Apple Passwords";
  // The header line, and the order in which a row's columns are read.
  static constexpr std::array<std::string_view, 6> columns{"Title", "URL", "Username", "Password", "Notes", "OTPAuth"};
  using FileError = ApplePasswordsFileError;
  using ElementError = ApplePasswordsElementError;

  // One row: the service from the URL column, else from the title's part
  // before "("; the identity from the Username column, else from the
  // title's parentheses (then inferred). Never a last use.
  static util::Result<ExportSlice, ParseElementError> parse_line(std::string_view record);
};

}  // namespace vantory::password_manager::apple_passwords
