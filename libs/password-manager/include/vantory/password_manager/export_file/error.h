// Errors of reading an export: the whole file, or one row.
#pragma once

#include <cstdint>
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

// The same shape for both formats.
using ParseFileError = std::variant<FileIo, FilePermissionDenied, FileNotFound>;

// Classifies an I/O failure by its kind.
ParseFileError parse_file_error(const std::error_code& ec);

struct ElementTitle {
  std::string element_title;
  static constexpr std::string_view json_name = "ElementTitle";
  static constexpr auto json_fields() {
    return std::tuple{util::json::field("element_title", &ElementTitle::element_title)};
  }
};

struct ElementTitleAndReason {
  std::string element_title;
  std::string reason;
  static constexpr std::string_view json_name = "ElementTitleAndReason";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("element_title", &ElementTitleAndReason::element_title),
                      json::field("reason", &ElementTitleAndReason::reason)};
  }
};

struct MissingTitle {
  static constexpr std::string_view tag = "missing_title";
};
struct MissingUsername {
  static constexpr std::string_view tag = "missing_username";
  ElementTitle details;
};
struct MissingUrl {
  static constexpr std::string_view tag = "missing_url";
  ElementTitle details;
};
struct MissingLastModified {
  static constexpr std::string_view tag = "missing_last_modified";
  ElementTitle details;
};
struct InvalidUrl {
  static constexpr std::string_view tag = "invalid_url";
  ElementTitleAndReason details;
};
struct InvalidLastModified {
  static constexpr std::string_view tag = "invalid_last_modified";
  ElementTitleAndReason details;
};

// A record too long to keep in memory (csv::max_record_bytes), skipped;
// the line of the file where it begins. Only the reader gives it, never a
// row parser.
struct RecordLine {
  std::uint64_t line = 0;
  static constexpr std::string_view json_name = "RecordLine";
  static constexpr auto json_fields() { return std::tuple{util::json::field("line", &RecordLine::line)}; }
};
struct RecordTooLong {
  static constexpr std::string_view tag = "record_too_long";
  RecordLine details;
};

namespace apple_passwords {
using ParseElementError = std::variant<MissingTitle, MissingUsername, MissingUrl, RecordTooLong>;
}
namespace keepassxc {
using ParseElementError = std::variant<MissingTitle, MissingUsername, MissingUrl, MissingLastModified,
                                       InvalidUrl, InvalidLastModified, RecordTooLong>;
}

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
