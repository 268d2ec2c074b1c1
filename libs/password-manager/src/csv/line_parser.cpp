#include "csv/line_parser.h"

#include <algorithm>

#include "vantory/util/text.h"

namespace vantory::password_manager::csv {

// Fields are copied a run of bytes at a time: a run ends only where a quote
// or a dropped white space leaves something out. Bytes of a multi-byte
// sequence are never a quote, a comma or ASCII, so a byte-wise walk finds the
// same places as a walk by code points; only the white space above ASCII
// needs its code point.
template <bool keep>
bool LineParser::scan(std::string& field) {
  if (done_) return false;
  bool quoted = false;
  std::size_t run = pos_;  // the first byte not yet copied
  auto copy_run = [&](std::size_t end) {
    if constexpr (keep) field.append(line_, run, end - run);
  };
  while (pos_ < line_.size()) {
    const char c = line_[pos_];
    if (c == '"') {
      copy_run(pos_);
      if (quoted && pos_ + 1 < line_.size() && line_[pos_ + 1] == '"') {
        if constexpr (keep) field += '"';
        pos_ += 2;
      } else {
        quoted = !quoted;
        ++pos_;
      }
      run = pos_;
      continue;
    }
    if (quoted) {
      // Only a quote ends or escapes inside quotes.
      pos_ = std::min(line_.find('"', pos_ + 1), line_.size());
      continue;
    }
    if (c == ',') {
      copy_run(pos_);
      ++pos_;
      return true;
    }
    // Outside quotes, White_Space is dropped.
    const std::size_t start = pos_;
    const auto byte = static_cast<unsigned char>(c);
    const char32_t code_point = byte < 0x80 ? (++pos_, char32_t{byte}) : util::decode_utf8(line_, pos_);
    if (util::is_unicode_white_space(code_point)) {
      copy_run(start);
      run = pos_;
    }
  }
  copy_run(pos_);
  done_ = true;
  return true;
}

std::optional<std::string> LineParser::next() {
  std::string field;
  if (!scan<true>(field)) return std::nullopt;
  return field;
}

bool LineParser::skip() {
  std::string unused;
  return scan<false>(unused);
}

}  // namespace vantory::password_manager::csv
