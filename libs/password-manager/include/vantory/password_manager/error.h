// Errors of reading an export, by format: the whole file, or one row. A
// format's wrapper is tagged with the format's name; the wrappers stand in
// the order of ExportFormat.
#pragma once

#include <string>
#include <variant>

#include "vantory/password_manager/apple_passwords/error.h"
#include "vantory/password_manager/file_error.h"
#include "vantory/password_manager/keepassxc/error.h"

namespace vantory::password_manager {

// File-level error of a run, by format; or the failed deletion afterwards.
struct ApplePasswordsFileError {
  static constexpr std::string_view tag = "apple_passwords";
  ParseFileError details;
};
struct KeePassXcFileError {
  static constexpr std::string_view tag = "keepass_xc";
  ParseFileError details;
};
struct DeleteFile {
  static constexpr std::string_view tag = "delete_file";
  std::string details;
};
using ExportFileParseFileError = std::variant<ApplePasswordsFileError, KeePassXcFileError, DeleteFile>;

// Row-level error, by format.
struct ApplePasswordsElementError {
  static constexpr std::string_view tag = "apple_passwords";
  apple_passwords::ParseElementError details;
};
struct KeePassXcElementError {
  static constexpr std::string_view tag = "keepass_xc";
  keepassxc::ParseElementError details;
};
using ExportFileParseElementError = std::variant<ApplePasswordsElementError, KeePassXcElementError>;

}  // namespace vantory::password_manager
