// Reads an open file record by record, the RFC 4180 way.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "vantory/util/result.h"

namespace vantory::password_manager::csv {

// Files are read through a buffer of this size, never whole.
inline constexpr std::size_t read_buffer_bytes = 8 * 1024;
// The longest record kept in memory; a longer one is skipped and reported
// on its own, and reading goes on after it.
inline constexpr std::size_t max_record_bytes = 16 * 1024 * 1024;

// One record of the file.
struct Record {
  std::uint64_t line = 0;  // the 1-based line of the file where it begins
  bool too_long = false;   // longer than the limit: skipped, `text` is empty
  std::string_view text;   // without its final line break
};

// A record ends at a line feed; the line feed and a carriage return right
// before it are removed. A last record without a final line feed is still a
// record; an empty line is an empty record.
//
// A record continues past a line feed only inside a quoted field: one whose
// opening quote begins the field (white space before it aside), as
// exporters write multi-line notes. Such a field must end like one: its
// closing quote followed by a comma, the end of the line or white space.
// Everything else is a quote inside a field, which ends with its line. When
// a quoted field that crossed a line feed never closes, or closes in the
// middle of a field, it was never meant to span lines: the record ends at
// the first line feed it crossed and reading goes on from the next line.
// So one stray quote never swallows the rows after it, and every line of
// the file is part of exactly one record.
//
// A record longer than the limit is a Record with `too_long` set: its text
// is not kept (memory stays bounded), its end is found as for any other
// record, and the next record follows it. Every record kept must be valid
// UTF-8 (CsvError::invalid_utf8 otherwise).
//
// Going back to the next line after a quoted field that did not close takes
// a seek; a file that cannot seek (a pipe) fails there.
class RecordReader {
 public:
  // Does not own `fd`, which must be at the start of the file.
  explicit RecordReader(int fd, std::size_t record_limit = max_record_bytes) noexcept
      : fd_(fd), record_limit_(record_limit) {}
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // The next record, or nullopt at the end of the file. The text stays
  // valid until the next call.
  util::Result<std::optional<Record>, std::error_code> next();

  // Passes over the next record exactly as `next` would split it, without
  // keeping or checking its text; false at the end of the file.
  util::Result<bool, std::error_code> skip();

 private:
  util::Result<std::optional<Record>, std::error_code> scan(bool keep);
  // Reads the next buffer; 0 bytes at the end of the file.
  util::Result<std::size_t, std::error_code> fill();
  // Goes on reading at `offset` of the file.
  util::Result<void, std::error_code> seek(std::uint64_t offset);

  int fd_;
  std::size_t record_limit_;
  std::array<char, read_buffer_bytes> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t buffer_offset_ = 0;  // file offset of buffer_[0]
  bool at_eof_ = false;
  std::uint64_t line_ = 1;  // line of the next record
  std::string record_;
};

}  // namespace vantory::password_manager::csv
