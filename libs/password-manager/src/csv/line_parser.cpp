#include "csv/line_parser.h"

#include <algorithm>

#include "vantory/util/text.h"

namespace vantory::password_manager::csv {

// Fields are copied a run of bytes at a time: a run ends only where a quote
// or a dropped white space leaves something out. Bytes of a multi-byte
// sequence are never a quote, a comma or ASCII, so a byte-wise walk finds the
// same places as a walk by code points; only the white space above ASCII
// needs its code point.
namespace {

struct Skipped {
  void append(std::size_t, std::size_t) {}
};

struct Copied {
  std::string_view line;
  std::string& text;
  void append(std::size_t begin, std::size_t end) { text.append(line, begin, end - begin); }
};

// A view of the record as long as the runs follow each other; the first gap
// moves the field into the scratch string.
struct Viewed {
  std::string_view line;
  std::string& scratch;
  std::size_t begin = 0, end = 0;
  bool copied = false;
  void append(std::size_t run_begin, std::size_t run_end) {
    if (run_begin == run_end) return;
    if (copied) {
      scratch.append(line, run_begin, run_end - run_begin);
    } else if (begin == end || run_begin == end) {
      if (begin == end) begin = run_begin;
      end = run_end;
    } else {
      scratch.assign(line, begin, end - begin);
      scratch.append(line, run_begin, run_end - run_begin);
      copied = true;
    }
  }
  std::string_view view() const { return copied ? std::string_view(scratch) : line.substr(begin, end - begin); }
};

}  // namespace

template <class Sink>
bool LineParser::scan(Sink& field) {
  if (done_) return false;
  bool quoted = false;
  std::size_t run = pos_;  // the first byte not yet copied
  auto copy_run = [&](std::size_t end) { field.append(run, end); };
  while (pos_ < line_.size()) {
    const char c = line_[pos_];
    if (c == '"') {
      copy_run(pos_);
      if (quoted && pos_ + 1 < line_.size() && line_[pos_ + 1] == '"') {
        field.append(pos_, pos_ + 1);  // the quote it stands for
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
  Copied sink{line_, field};
  if (!scan(sink)) return std::nullopt;
  return field;
}

std::optional<std::string_view> LineParser::next_view(std::string& scratch) {
  Viewed sink{line_, scratch};
  if (!scan(sink)) return std::nullopt;
  return sink.view();
}

bool LineParser::skip() {
  Skipped sink;
  return scan(sink);
}

}  // namespace vantory::password_manager::csv
