#include "csv/line_parser.h"

#include "vantory/util/text.h"

namespace vantory::password_manager::csv {

std::optional<std::string> LineParser::next() {
  if (done_) return std::nullopt;
  std::string field;
  bool quoted = false;
  while (pos_ < line_.size()) {
    const char c = line_[pos_];
    if (c == '"') {
      if (quoted && pos_ + 1 < line_.size() && line_[pos_ + 1] == '"') {
        field += '"';
        pos_ += 2;
      } else {
        quoted = !quoted;
        ++pos_;
      }
      continue;
    }
    if (c == ',' && !quoted) {
      ++pos_;
      return field;
    }
    // One code point: dropped when it is white space outside quotes, else
    // copied as it stands.
    const std::size_t start = pos_;
    const char32_t code_point = util::decode_utf8(line_, pos_);
    if (quoted || !util::is_unicode_white_space(code_point)) field.append(line_, start, pos_ - start);
  }
  done_ = true;
  return field;
}

}  // namespace vantory::password_manager::csv
