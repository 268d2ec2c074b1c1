// KeePassXC CSV exports.
#pragma once

#include <array>
#include <string_view>

#include "vantory/password_manager/error.h"
#include "vantory/password_manager/export_slice.h"
#include "vantory/password_manager/keepassxc/error.h"
#include "vantory/util/result.h"

namespace vantory::password_manager::keepassxc {

// The format's adapter (see format.h).
struct Format {
  static constexpr std::string_view name = "keepass_xc";
  static constexpr std::string_view display_name = "KeePassXC";
  // The header line, and the order in which a row's columns are read.
  static constexpr std::array<std::string_view, 10> columns{"Group", "Title", "Username", "Password",      "URL",
                                                            "Notes", "TOTP",  "Icon",     "Last Modified", "Created"};
  using FileError = KeePassXcFileError;
  using ElementError = KeePassXcElementError;

  // One row, held to a strict standard: title, user name, a web address as
  // it stands (no scheme added) and an RFC 3339 modification date, which
  // becomes the inferred last use in UTC. The first missing or invalid
  // value in column order is the error.
  static util::Result<ExportSlice, ParseElementError> parse_line(std::string_view record);
};

}  // namespace vantory::password_manager::keepassxc
