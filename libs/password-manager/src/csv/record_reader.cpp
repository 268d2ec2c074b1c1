#include "csv/record_reader.h"

#include <unistd.h>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "csv/file.h"
#include "vantory/util/text.h"

namespace vantory::password_manager::csv {

namespace {

enum class Quote {
  none,
  field,   // opened at the start of a field: may span lines
  inside,  // opened in the middle of a field: ends with the line
};

// White space that may stand around a quoted field.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The position of the first quote or line feed in [from, to), or `to`: the
// only bytes that matter inside a quoted field, where most of an export's
// bytes are. Sixteen bytes at a time where the processor allows.
std::size_t next_quote_or_line_feed(const char* data, std::size_t from, std::size_t to) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i line_feed = _mm_set1_epi8('\n');
  for (; i + 16 <= to; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, line_feed)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < to; ++i) {
    if (data[i] == '"' || data[i] == '\n') return i;
  }
  return to;
}

}  // namespace

util::Result<std::size_t, std::error_code> RecordReader::fill() {
  buffer_offset_ += end_;
  begin_ = 0;
  end_ = TRY(read_some(fd_, buffer_.data(), buffer_.size()));
  if (end_ == 0) at_eof_ = true;
  return end_;
}

util::Result<void, std::error_code> RecordReader::seek(std::uint64_t offset) {
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return util::Err{last_system_error()};
  buffer_offset_ = offset;
  begin_ = end_ = 0;
  at_eof_ = false;
  return util::ok;
}

util::Result<std::optional<Record>, std::error_code> RecordReader::next() { return scan(true); }

util::Result<bool, std::error_code> RecordReader::skip() {
  const auto record = TRY(scan(false));
  return record.has_value();
}

util::Result<std::optional<Record>, std::error_code> RecordReader::scan(bool keep) {
  record_.clear();
  const std::uint64_t start = buffer_offset_ + begin_;
  std::uint64_t size = 0;        // bytes of the record so far
  std::uint64_t line_feeds = 0;  // inside the record so far
  Quote quote = Quote::none;
  bool field_start = true;   // nothing but blanks in this field yet
  bool closed = false;       // a quoted field closed: a separator must follow
  bool just_closed = false;  // ... right at its quote ("" is a quote inside it)
  // The first line feed inside the current quoted field (offset in the
  // record), and the line feeds before it.
  std::optional<std::uint64_t> quote_break;
  std::uint64_t line_feeds_before_break = 0;
  bool started = false;
  enum class End { line_feed, file, not_a_field } end = End::file;

  for (bool done = false; !done;) {
    if (begin_ == end_ && (at_eof_ || TRY(fill()) == 0)) break;
    started = true;
    std::size_t i = begin_;
    for (; i < end_ && !done; ++i) {
      const char c = buffer_[i];
      if (quote == Quote::field) {
        if (c == '"') {
          quote = Quote::none;
          closed = just_closed = true;
        } else if (c == '\n') {
          if (!quote_break) {
            quote_break = size + (i - begin_);
            line_feeds_before_break = line_feeds;
          }
          ++line_feeds;
        } else {
          // Up to the next byte that matters; the loop steps onto it.
          i = next_quote_or_line_feed(buffer_.data(), i + 1, end_) - 1;
        }
        continue;
      }
      if (quote == Quote::inside) {
        if (c == '"') {
          quote = Quote::none;
        } else if (c == '\n') {
          end = End::line_feed;
          done = true;
        }
        continue;
      }
      if (closed) {
        if (c == '"' && just_closed) {
          quote = Quote::field;
          closed = just_closed = false;
          continue;
        }
        just_closed = false;
        if (is_blank(c)) continue;
        closed = false;
        if (c == ',' || c == '\n') {
          quote_break.reset();
        } else if (quote_break) {
          end = End::not_a_field;
          done = true;
          continue;
        } else {
          field_start = false;
        }
      }
      if (c == '"') {
        quote = field_start ? Quote::field : Quote::inside;
        field_start = false;
      } else if (c == ',') {
        field_start = true;
      } else if (c == '\n') {
        end = End::line_feed;
        done = true;
      } else if (!is_blank(c)) {
        field_start = false;
      }
    }
    // `i` is one past the last byte looked at; a line feed that ended the
    // record is not part of it.
    const std::size_t taken = (end == End::line_feed ? i - 1 : i) - begin_;
    if (keep && record_.size() < record_limit_) {
      record_.append(buffer_.data() + begin_, std::min(taken, record_limit_ - record_.size()));
    }
    size += taken;
    begin_ = i;
  }
  if (!started) return std::optional<Record>();
  if (end == End::file && quote == Quote::field && quote_break) end = End::not_a_field;

  std::uint64_t length = size;
  if (end == End::not_a_field) {
    // The quote did not make a field that spans lines: the record is the
    // text before the first line feed it crossed.
    length = *quote_break;
    line_feeds = line_feeds_before_break;
    TRY(seek(start + length + 1));
  }
  Record record{line_, length > record_limit_, {}};
  line_ += line_feeds + 1;
  if (record.too_long || !keep) return std::optional<Record>(record);

  std::string_view text(record_.data(), static_cast<std::size_t>(length));
  if (end != End::file && !text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (!util::is_valid_utf8(text)) return util::Err{make_error_code(CsvError::invalid_utf8)};
  record.text = text;
  return std::optional<Record>(record);
}

}  // namespace vantory::password_manager::csv
