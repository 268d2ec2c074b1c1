// KeePassXC CSV exports.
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

namespace vantory::password_manager::keepassxc {

// The header line, and the order in which a row's columns are read.
inline constexpr std::array<std::string_view, 10> columns{
    "Group", "Title", "Username", "Password", "URL", "Notes", "TOTP", "Icon", "Last Modified", "Created"};

// A ".csv" file whose first line is this format's header.
bool detect(const std::filesystem::path& path);

// Rows of the file: its records less the header, as parse splits them
// (csv::count_rows).
util::Result<std::uint64_t, ParseFileError> count_elements(const std::filesystem::path& path);

// One row, held to a strict standard: title, user name, a web address as it
// stands (no scheme added) and an RFC 3339 modification date, which becomes
// the Inferred last use in UTC. The first missing or invalid value in column
// order is the error.
util::Result<ExportSlice, ParseElementError> parse_line(std::string_view record);

// csv::parse_file with parse_line, row errors wrapped for this format.
util::Result<csv::ReadOutcome, ParseFileError> parse(const std::filesystem::path& path,
                                                     const runtime::Sender<ExportRow>& sender,
                                                     std::stop_token stop = {});

}  // namespace vantory::password_manager::keepassxc
