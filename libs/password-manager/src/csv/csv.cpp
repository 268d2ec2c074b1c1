/*
 * Reads CSV export files for the format adapters: it recognises an export by its file name and
 * first line, counts lines and records, and runs the loop that parses each record into a row and
 * hands the rows to a channel one at a time or in batches. read_records holds the loop that both
 * parse_file overloads share. The overloads differ only in how a row is taken and whether anything
 * buffered must be flushed at the end. count_rows and the readers both split records with
 * RecordReader, so the count matches what a complete reading delivers.
 */
#include "csv/csv.h"

#include <algorithm>
#include <array>

#include "csv/file.h"
#include "vantory/util/text.h"

namespace vantory::password_manager::csv {

namespace {

constexpr std::string_view csv_extension = "csv";

}  // namespace

bool is_csv_file(const std::filesystem::path& path) {
  // Trailing slashes are dropped first, then everything up to the last slash, so "dir/A.CSV/" is
  // judged by "A.CSV". A dot at position 0 marks a hidden name, not an extension.
  std::string_view name = path.native();
  while (!name.empty() && name.back() == '/') name.remove_suffix(1);
  if (const auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return util::iequals_ascii(name.substr(dot + 1), csv_extension);
}

util::Result<std::string, std::error_code> read_header(int fd) {
  std::array<char, max_header_bytes> buffer{};
  std::size_t size = 0;
  std::size_t line_end = std::string_view::npos;
  // Reads until a line feed arrives or the buffer is full, searching only the bytes just read.
  while (size < buffer.size()) {
    const std::size_t n = TRY(read_some(fd, buffer.data() + size, buffer.size() - size));
    if (n == 0) break;
    const auto* lf = std::find(buffer.data() + size, buffer.data() + size + n, '\n');
    size += n;
    // When no line feed was found, std::find returns the end of the new bytes, which after the
    // size update equals buffer.data() + size.
    if (lf != buffer.data() + size) {
      line_end = static_cast<std::size_t>(lf - buffer.data());
      break;
    }
  }
  if (size == 0) return util::Err{make_error_code(CsvError::file_empty)};
  if (line_end == std::string_view::npos) {
    // A full buffer without a line feed is no header; stop reading here.
    if (size == buffer.size()) {
      // A file of exactly max_header_bytes with no line feed is still one header line; only a byte
      // beyond that makes the header too long.
      char probe = 0;
      if (TRY(read_some(fd, &probe, 1)) != 0) return util::Err{make_error_code(CsvError::header_too_long)};
    }
    // With no line feed, all the content read is the header.
    line_end = size;
  }
  std::string_view line(buffer.data(), line_end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (!util::is_valid_utf8(line)) return util::Err{make_error_code(CsvError::invalid_utf8)};
  return std::string(util::trim_end_unicode_white_space(line));
}

util::Result<std::string, std::error_code> get_header(const std::filesystem::path& path) {
  const util::RegularFile file = TRY(open_for_reading(path));
  return read_header(file.descriptor.get());
}

bool header_matches(std::string_view header, std::span<const std::string_view> columns) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    std::string_view field;
    // A quoted field runs to the next quote, and an unquoted one runs to the next comma and may
    // hold no quote. For "Title",URL against {Title, URL}: Title ends at 7, the comma moves pos to
    // 8, and URL ends at the header's end and matches.
    if (pos < header.size() && header[pos] == '"') {
      const auto close = header.find('"', pos + 1);
      if (close == std::string_view::npos) return false;
      field = header.substr(pos + 1, close - pos - 1);
      pos = close + 1;
    } else {
      const auto comma = std::min(header.find(',', pos), header.size());
      field = header.substr(pos, comma - pos);
      if (field.find('"') != std::string_view::npos) return false;
      pos = comma;
    }
    if (field != columns[i]) return false;
    const bool last = i + 1 == columns.size();
    // The last column must end the header exactly, so any extra field fails the match.
    if (last) return pos == header.size();
    if (pos >= header.size() || header[pos] != ',') return false;
    ++pos;
  }
  return false;  // no columns: nothing is such a header
}

util::Result<std::uint64_t, std::error_code> count_lines(const std::filesystem::path& path) {
  const util::RegularFile file = TRY(open_for_reading(path));
  std::array<char, read_buffer_bytes> buffer{};
  std::uint64_t lines = 0;
  for (;;) {
    const std::size_t n = TRY(read_some(file.descriptor.get(), buffer.data(), buffer.size()));
    if (n == 0) return lines;
    lines += static_cast<std::uint64_t>(std::count(buffer.data(), buffer.data() + n, '\n'));
  }
}

namespace {

// Every record after the header, parsed, into `take` (false: stop reading);
// `flush` when the reading ends, before a failure is reported.
template <class Take, class Flush>
util::Result<ReadOutcome, ParseFileError> read_records(const std::filesystem::path& path, const RowParser& parse_row,
                                                       Take&& take, Flush&& flush, const std::stop_token& stop) {
  auto opened = open_for_reading(path);
  if (!opened) return util::Err{parse_file_error(opened.error())};
  const util::RegularFile file = std::move(opened).value();
  // The device and inode come from the opened descriptor, so they name the file actually read even
  // if the path is later replaced.
  ReadOutcome outcome{false, FileIdentity{file.status.st_dev, file.status.st_ino}};

  RecordReader reader(file.descriptor.get());
  // The header was recognised before; it is not a row.
  auto header = reader.next();
  if (!header) return util::Err{parse_file_error(header.error())};
  // A file with no record at all ends with nothing sent and still counts as reached.
  if (!*header) {
    outcome.reached_end = true;
    return outcome;
  }
  for (;;) {
    // The stop is checked before each record, so a requested stop returns with reached_end false.
    if (stop.stop_requested()) return outcome;
    auto record = reader.next();
    if (!record) {
      // When flushing finds no taker, the read error goes unreported and reached_end stays false.
      if (!flush()) return outcome;
      return util::Err{parse_file_error(record.error())};
    }
    if (!*record) {
      if (!flush()) return outcome;
      outcome.reached_end = true;
      return outcome;
    }
    if (!take(parse_row(**record))) return outcome;
  }
}

}  // namespace

util::Result<ReadOutcome, ParseFileError> parse_file(const std::filesystem::path& path,
                                                     const runtime::Sender<ExportRow>& sender,
                                                     const RowParser& parse_row, std::stop_token stop) {
  // Each row is sent at once, so nothing is left to flush.
  return read_records(
      path, parse_row, [&](ExportRow&& row) { return sender.send(std::move(row), stop); }, [] { return true; }, stop);
}

util::Result<ReadOutcome, ParseFileError> parse_file(const std::filesystem::path& path,
                                                     const runtime::Sender<ExportRows>& sender,
                                                     const RowParser& parse_row, std::size_t batch_size,
                                                     std::stop_token stop, runtime::Receiver<ExportRows>* spares) {
  // With batch_size 3 and five rows, rows 1 to 3 go in one send when the third arrives, and rows 4
  // and 5 go in the flush at the end.
  ExportRows batch;
  batch.reserve(batch_size);
  // False when nobody takes the rows any more.
  auto hand_over = [&] {
    if (batch.empty()) return true;
    const bool sent = sender.send(std::move(batch), stop);
    // A batch's room made by this thread and given up by the consumer's
    // would be taken apart and made again for every batch.
    std::optional<ExportRows> spare = spares ? spares->try_recv() : std::nullopt;
    batch = spare ? std::move(*spare) : ExportRows();
    // A recycled batch may still hold the rows the consumer took, so it is cleared. reserve
    // restores room when a move left a new vector empty.
    batch.clear();
    batch.reserve(batch_size);
    return sent;
  };
  return read_records(
      path, parse_row,
      [&](ExportRow&& row) {
        batch.push_back(std::move(row));
        return batch.size() < batch_size || hand_over();
      },
      hand_over, stop);
}

bool is_export_with_columns(const std::filesystem::path& path, std::span<const std::string_view> columns) {
  if (!is_csv_file(path)) return false;
  const auto header = get_header(path);
  // Any failure to read the header just means the file does not match.
  return header && header_matches(*header, columns);
}

namespace {

util::Result<std::uint64_t, std::error_code> count_records(const std::filesystem::path& path) {
  const util::RegularFile file = TRY(open_for_reading(path));
  RecordReader reader(file.descriptor.get());
  std::uint64_t records = 0;
  while (TRY(reader.skip())) ++records;
  return records;
}

}  // namespace

util::Result<std::uint64_t, ParseFileError> count_rows(const std::filesystem::path& path) {
  const auto records = count_records(path);
  if (!records) return util::Err{parse_file_error(records.error())};
  // A header plus three records gives 4, so 3 rows. An empty file stays 0 instead of wrapping
  // below zero.
  return *records == 0 ? 0 : *records - 1;
}

std::optional<std::string> present(std::optional<std::string> field) {
  // An empty field becomes absent, and a missing one stays absent.
  if (field && field->empty()) return std::nullopt;
  return field;
}

}  // namespace vantory::password_manager::csv
