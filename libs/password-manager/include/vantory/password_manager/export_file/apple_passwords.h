// Apple Passwords CSV exports.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string_view>

#include "vantory/password_manager/export_file/error.h"
#include "vantory/password_manager/export_file/row.h"
#include "vantory/password_manager/util/csv.h"
#include "vantory/runtime/channel.h"
#include "vantory/util/result.h"

namespace vantory::password_manager::apple_passwords {

// The header line, and the order in which a row's columns are read.
inline constexpr std::array<std::string_view, 6> columns{"Title",    "URL",   "Username",
                                                         "Password", "Notes", "OTPAuth"};

// A ".csv" file whose first line is this format's header.
bool detect(const std::filesystem::path& path);

// Rows of the file: its records less the header, as parse splits them
// (csv::count_rows).
util::Result<std::uint64_t, ParseFileError> count_elements(const std::filesystem::path& path);

// One row: the service from the URL column, else from the title's part
// before "("; the identity from the Username column, else from the title's
// parentheses (then Inferred). Never a last use.
util::Result<ExportSlice, ParseElementError> parse_line(std::string_view record);

// csv::parse_file with parse_line, row errors wrapped for this format.
util::Result<csv::ReadOutcome, ParseFileError> parse(const std::filesystem::path& path,
                                                     const runtime::Sender<ExportRow>& sender,
                                                     std::stop_token stop = {});

}  // namespace vantory::password_manager::apple_passwords
