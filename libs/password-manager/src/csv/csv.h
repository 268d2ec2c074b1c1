// Export files as CSV: the name check, the header, the line count and the
// reading loop that turns records into rows.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>

#include "csv/error.h"
#include "csv/line_parser.h"
#include "csv/record_reader.h"
#include "vantory/password_manager/export_row.h"
#include "vantory/password_manager/file_error.h"
#include "vantory/runtime/channel.h"
#include "vantory/util/result.h"

namespace vantory::password_manager::csv {

// Recognition reads at most this much of a file: a header is short, and a
// huge file without line breaks must not be read whole to find that out.
inline constexpr std::size_t max_header_bytes = 8 * 1024;

// True when the last component of the path ends in ".csv", in any ASCII
// letter case (".csv" alone is a hidden file's name, not an extension).
bool is_csv_file(const std::filesystem::path& path);

// The file's first line (up to the first line feed; a carriage return before
// it dropped) with trailing White_Space removed. Fails with the system's
// error, CsvError::file_empty for a file of no bytes, invalid_utf8, or
// header_too_long when no line feed comes within max_header_bytes.
util::Result<std::string, std::error_code> get_header(const std::filesystem::path& path);

// True when the CSV fields of `header` are exactly `columns`. A field may be
// quoted or not ("Title" or Title), but nothing else is forgiven: no white
// space around a field, no byte order mark, the same letter case, the same
// number of fields.
bool header_matches(std::string_view header, std::span<const std::string_view> columns);

// The number of line-feed bytes in the file, inside quoted fields too.
util::Result<std::uint64_t, std::error_code> count_lines(const std::filesystem::path& path);

// Whether the file is an export with these columns: a ".csv" name (checked
// first, without opening the file) and a matching header. Never fails.
bool is_export_with_columns(const std::filesystem::path& path, std::span<const std::string_view> columns);

// The rows of an export: its records (split exactly as parse_file splits
// them, so a reading that gets through delivers this many rows) less the
// header, never below 0. A read failure is classified as a ParseFileError.
util::Result<std::uint64_t, ParseFileError> count_rows(const std::filesystem::path& path);

// A column's value as the row parsers use it: absent when the record has no
// such field or the field is empty.
std::optional<std::string> present(std::optional<std::string> field);

// Which file a reader had open; a path may name another file later.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// How a reading ended without a file-level failure.
struct ReadOutcome {
  // True when every record up to the end of the file was handed on; false
  // when the receiver went away or a stop was requested first.
  bool reached_end = false;
  FileIdentity file;
};

// Turns one record (header excluded) into a row; a record too long to keep
// becomes the format's row error.
using RowParser = std::function<ExportRow(const Record& record)>;

// Reads the file at `path`: drops the first record (the header), then sends
// one row per record, waiting while the queue is full. Stops early, without
// an error, when the receiver is gone or `stop` is requested. Rows sent
// before a failure stay sent.
util::Result<ReadOutcome, ParseFileError> parse_file(const std::filesystem::path& path,
                                                     const runtime::Sender<ExportRow>& sender,
                                                     const RowParser& parse_row, std::stop_token stop = {});
// The same, the rows sent in batches of up to `batch_size`; the rows read
// before a failure are sent before it is reported. A batch is made in an
// emptied one from `spares` when the consumer has handed one back.
util::Result<ReadOutcome, ParseFileError> parse_file(const std::filesystem::path& path,
                                                     const runtime::Sender<ExportRows>& sender,
                                                     const RowParser& parse_row, std::size_t batch_size,
                                                     std::stop_token stop = {},
                                                     runtime::Receiver<ExportRows>* spares = nullptr);

}  // namespace vantory::password_manager::csv
