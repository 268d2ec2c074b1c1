// Export files: the record reader, the field reader and both row readers.
// Every line of the file must end up in exactly one record (so in exactly
// one row or row error), counting must split the file as reading does, and
// no record kept may pass the limit.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "apple_passwords/format.h"
#include "csv/csv.h"
#include "csv/line_parser.h"
#include "csv/record_reader.h"
#include "keepassxc/format.h"
#include "support/check.h"

namespace {

namespace csv = vantory::password_manager::csv;
namespace pm = vantory::password_manager;

// Small enough that short inputs reach it.
constexpr std::size_t small_limit = 64;

std::uint64_t lines_in(std::string_view text) {
  const auto feeds = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  return feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

void read_records(int fd, std::string_view file, std::size_t limit) {
  FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
  csv::RecordReader reader(fd, limit);
  std::uint64_t records = 0;
  std::uint64_t last_line = 0;
  // Where the next record begins and the last one ended; unknown after a
  // skipped record.
  bool known = true;
  std::uint64_t next_line = 1;
  std::uint64_t end_line = 0;
  for (;;) {
    const auto record = reader.next();
    if (!record) return;  // not UTF-8: a file-level failure, nothing to compare
    if (!*record) break;
    const csv::Record& r = **record;
    ++records;
    FUZZ_CHECK(r.line > last_line);
    if (known) FUZZ_CHECK(r.line == next_line);
    last_line = r.line;
    known = !r.too_long;
    if (r.too_long) continue;
    FUZZ_CHECK(r.text.size() <= limit);
    const auto feeds = static_cast<std::uint64_t>(std::count(r.text.begin(), r.text.end(), '\n'));
    next_line = r.line + feeds + 1;
    end_line = r.line + feeds;
    // Every record gives a row or a row error, and at least one field.
    csv::LineParser fields(r.text);
    FUZZ_CHECK(fields.next().has_value());
    while (fields.next()) {
    }
    (void)pm::apple_passwords::Format::parse_line(r.text);
    (void)pm::keepassxc::Format::parse_line(r.text);
  }
  const std::uint64_t total = lines_in(file);
  if (known) FUZZ_CHECK(end_line == total);
  FUZZ_CHECK(last_line <= total);

  FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
  csv::RecordReader counter(fd, limit);
  std::uint64_t skipped = 0;
  for (;;) {
    const auto more = counter.skip();
    FUZZ_CHECK(more);
    if (!*more) break;
    ++skipped;
  }
  FUZZ_CHECK(skipped == records);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const int fd = ::memfd_create("export.csv", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    FUZZ_CHECK(n > 0);
    written += static_cast<std::size_t>(n);
  }
  read_records(fd, file, small_limit);
  read_records(fd, file, csv::max_record_bytes);
  // The header check reads what detection reads.
  std::string_view first = file.substr(0, file.find('\n'));
  (void)csv::header_matches(first, pm::apple_passwords::Format::columns);
  (void)csv::header_matches(first, pm::keepassxc::Format::columns);
  ::close(fd);
  return 0;
}
