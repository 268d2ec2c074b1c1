// Reads an open file record by record, the RFC 4180 way.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "vantory/util/result.h"

namespace vantory::password_manager::csv {

// Files are read through a buffer of this size, never whole.
inline constexpr std::size_t read_buffer_bytes = 8 * 1024;
// The longest record kept in memory. A stray quote in a file written by hand
// would otherwise make the rest of the file one record; no real entry comes
// near this.
inline constexpr std::size_t max_record_bytes = 16 * 1024 * 1024;

// A record ends at a line feed outside quotes; the line feed and a carriage
// return right before it are removed. A line feed inside quotes belongs to
// the record (exporters write multi-line notes that way). A last record
// without a final line feed is still a record; an empty line is an empty
// record.
//
// When the file ends inside quotes, the quote was never meant to span lines:
// the unfinished record is handed out line by line instead, so one stray
// quote cannot swallow the rows after it.
//
// Every record must be valid UTF-8 (CsvError::invalid_utf8 otherwise); one
// longer than the limit fails with CsvError::record_too_long.
class RecordReader {
 public:
  // Does not own `fd`.
  explicit RecordReader(int fd, std::size_t record_limit = max_record_bytes) noexcept
      : fd_(fd), record_limit_(record_limit) {}
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // The next record, or nullopt at the end of the file. The view stays valid
  // until the next call.
  util::Result<std::optional<std::string_view>, std::error_code> next();

 private:
  // Reads the next buffer; 0 bytes at the end of the file.
  util::Result<std::size_t, std::error_code> fill();

  int fd_;
  std::size_t record_limit_;
  std::array<char, read_buffer_bytes> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_eof_ = false;
  std::string record_;
  std::deque<std::string> pending_lines_;
};

}  // namespace vantory::password_manager::csv
