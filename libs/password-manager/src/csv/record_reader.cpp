#include "csv/record_reader.h"

#include "csv/file.h"
#include "vantory/util/text.h"

namespace vantory::password_manager::csv {

util::Result<std::size_t, std::error_code> RecordReader::fill() {
  begin_ = 0;
  end_ = TRY(read_some(fd_, buffer_.data(), buffer_.size()));
  if (end_ == 0) at_eof_ = true;
  return end_;
}

util::Result<std::optional<std::string_view>, std::error_code> RecordReader::next() {
  if (!pending_lines_.empty()) {
    record_ = std::move(pending_lines_.front());
    pending_lines_.pop_front();
    return std::optional<std::string_view>(record_);
  }
  record_.clear();
  bool started = false;
  bool quoted = false;
  for (;;) {
    if (begin_ == end_) {
      if (at_eof_ || TRY(fill()) == 0) break;
    }
    started = true;
    std::size_t i = begin_;
    bool ended = false;
    for (; i < end_; ++i) {
      const char c = buffer_[i];
      if (c == '"') {
        // "" inside quotes toggles twice, so the parity of the quotes seen
        // tells whether a line feed is inside a field.
        quoted = !quoted;
      } else if (c == '\n' && !quoted) {
        ended = true;
        break;
      }
    }
    if (record_.size() + (i - begin_) > record_limit_) {
      return util::Err{make_error_code(CsvError::record_too_long)};
    }
    record_.append(buffer_.data() + begin_, i - begin_);
    begin_ = ended ? i + 1 : i;
    if (ended) {
      if (!record_.empty() && record_.back() == '\r') record_.pop_back();
      if (!util::is_valid_utf8(record_)) return util::Err{make_error_code(CsvError::invalid_utf8)};
      return std::optional<std::string_view>(record_);
    }
  }
  if (!started) return std::optional<std::string_view>();
  if (!util::is_valid_utf8(record_)) return util::Err{make_error_code(CsvError::invalid_utf8)};
  if (quoted) {
    // The file ended inside quotes: hand the unfinished record out as the
    // lines it was made of.
    std::size_t from = 0;
    for (std::size_t lf = record_.find('\n'); lf != std::string::npos; lf = record_.find('\n', from)) {
      std::string line = record_.substr(from, lf - from);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending_lines_.push_back(std::move(line));
      from = lf + 1;
    }
    // After a final line feed there is no further line.
    if (from < record_.size()) pending_lines_.push_back(record_.substr(from));
    record_ = std::move(pending_lines_.front());
    pending_lines_.pop_front();
  }
  return std::optional<std::string_view>(record_);
}

}  // namespace vantory::password_manager::csv
