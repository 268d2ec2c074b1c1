#include "vantory/util/json/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "vantory/util/json/text_buffer.h"
#include "vantory/util/text.h"

namespace vantory::util::json {

Value::Value(std::int64_t i) noexcept {
  if (i >= 0) {
    data_ = static_cast<std::uint64_t>(i);
  } else {
    data_ = i;
  }
}

Value::Value(Object o) noexcept : data_(std::move(o)) {}

double Value::to_double() const {
  switch (kind()) {
    case Kind::unsigned_integer: return static_cast<double>(as_unsigned());
    case Kind::negative_integer: return static_cast<double>(as_negative());
    default: return as_float();
  }
}

const Value* Value::find(std::string_view key) const {
  const Value* found = nullptr;
  for (const Member& m : as_object()) {
    if (m.key == key) found = &m.value;
  }
  return found;
}

Value& Value::push_back(Value v) {
  auto& a = as_array();
  a.push_back(std::move(v));
  return a.back();
}

Value& Value::add(std::string key, Value v) {
  auto& o = as_object();
  o.push_back(Member{std::move(key), std::move(v), {}});
  return o.back().value;
}

bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

namespace {

// One implementation of each form for both kinds of output, so that they
// cannot differ.

// Whether a byte is written escaped: the quote, the backslash and the
// control characters.
constexpr bool escaped(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// What each byte that is not part of valid UTF-8 is written as: the pages
// read the answer as UTF-8, and a stray byte there loses them all of it.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Whether any of eight bytes is escaped or not ASCII, all at once: the high
// bit of a byte of `below` is set for a byte under 0x20 (a byte of 0x80 and
// above cannot set it, as ~word clears it), and of `quote` / `backslash` for
// a byte equal to that character (the classic test for a zero byte, on
// word ^ the character repeated); a byte not ASCII has its own.
bool any_escaped_or_not_ascii(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = 0x8080808080808080u;
  const std::uint64_t below = (word - ones * 0x20) & ~word & highs;
  const std::uint64_t q = word ^ (ones * '"');
  const std::uint64_t quote = (q - ones) & ~q & highs;
  const std::uint64_t b = word ^ (ones * '\\');
  const std::uint64_t backslash = (b - ones) & ~b & highs;
  return (below | quote | backslash | (word & highs)) != 0;
}

// The bytes of a string literal between its quotes.
template <class Out>
void escaped_text(Out& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  std::size_t plain = 0;  // the start of the bytes not written yet
  std::size_t i = 0;
  while (i < s.size()) {
    // Runs of eight ASCII bytes without an escape are passed over at once.
    if (std::uint64_t word; s.size() - i >= sizeof word) {
      std::memcpy(&word, s.data() + i, sizeof word);
      if (!any_escaped_or_not_ascii(word)) {
        i += sizeof word;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      // Characters that are not ASCII come in runs (words of a language
      // that is not English): checked one after the other.
      while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x80) {
        if (const std::size_t n = utf8_sequence_length(s, i); n != 0) {
          i += n;
          continue;
        }
        out.append(s.substr(plain, i - plain));
        out.append(replacement);
        plain = ++i;
      }
      continue;
    }
    if (!escaped(c)) {
      ++i;
      continue;
    }
    out.append(s.substr(plain, i - plain));
    plain = ++i;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default: {
        const char code[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.append(std::string_view(code, sizeof code));
      }
    }
  }
  out.append(s.substr(plain));
}

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

template <class Out>
void string_literal(Out& out, std::string_view s) {
  out.push_back('"');
  escaped_text(out, s);
  out.push_back('"');
}

template <class Out, class I>
void integer(Out& out, I i) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, i);
  out.append(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
}

template <class Out>
void floating(Out& out, double d) {
  if (std::isfinite(d)) {
    out.append(format_float(d));
  } else {
    out.append("null");
  }
}

template <class Out>
void dump_value(const Value& v, Out& out) {
  switch (v.kind()) {
    case Kind::null: out.append("null"); break;
    case Kind::boolean: out.append(v.as_bool() ? "true" : "false"); break;
    case Kind::unsigned_integer: integer(out, v.as_unsigned()); break;
    case Kind::negative_integer: integer(out, v.as_negative()); break;
    case Kind::floating: floating(out, v.as_float()); break;
    case Kind::string: string_literal(out, v.as_string()); break;
    case Kind::array: {
      out.push_back('[');
      bool first = true;
      for (const Value& item : v.as_array()) {
        if (!first) out.push_back(',');
        first = false;
        dump_value(item, out);
      }
      out.push_back(']');
      break;
    }
    case Kind::object: {
      out.push_back('{');
      bool first = true;
      for (const Member& m : v.as_object()) {
        if (!first) out.push_back(',');
        first = false;
        string_literal(out, m.key);
        out.push_back(':');
        dump_value(m.value, out);
      }
      out.push_back('}');
      break;
    }
  }
}

}  // namespace

void write_string_literal(std::string& out, std::string_view s) { string_literal(out, s); }
void write_string_literal(TextBuffer& out, std::string_view s) { string_literal(out, s); }
void write_string_literal(TextBuffer& out, const TextBuffer& s) {
  out.push_back('"');
  // Escapes are of single bytes, so the blocks are escaped one by one; but
  // a character is checked whole, so one a block's end cuts short is joined
  // with its continuation bytes from the blocks after it first.
  std::string cut;
  for (std::string_view block : s.blocks()) {
    if (!cut.empty()) {
      const std::size_t wanted = utf8_announced_length(cut.front());
      while (cut.size() < wanted && !block.empty() && is_utf8_continuation(block.front())) {
        cut.push_back(block.front());
        block.remove_prefix(1);
      }
      if (cut.size() < wanted && block.empty()) continue;  // its rest may be in the next block
      escaped_text(out, cut);
      cut.clear();
    }
    const std::string_view whole = block.substr(0, block.size() - utf8_incomplete_tail(block));
    escaped_text(out, whole);
    cut.assign(block.substr(whole.size()));
  }
  escaped_text(out, cut);
  out.push_back('"');
}

namespace {

// Counts what the writer's forms would append.
struct ByteCount {
  std::size_t bytes = 0;
  void append(std::string_view s) noexcept { bytes += s.size(); }
  void push_back(char) noexcept { ++bytes; }
};

}  // namespace

std::size_t string_literal_bytes(std::string_view s) noexcept {
  ByteCount count;
  string_literal(count, s);
  return count.bytes;
}

void write_unsigned(std::string& out, std::uint64_t u) { integer(out, u); }
void write_unsigned(TextBuffer& out, std::uint64_t u) { integer(out, u); }
void write_signed(std::string& out, std::int64_t i) { integer(out, i); }
void write_signed(TextBuffer& out, std::int64_t i) { integer(out, i); }
void write_float(std::string& out, double d) { floating(out, d); }
void write_float(TextBuffer& out, double d) { floating(out, d); }

std::string format_float(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  // The shortest digits that read back to d, from to_chars' scientific form
  // "D[.DDD]e±XX", laid out again: positional while the decimal point sits
  // within 16 digits of the first one or shortly after "0.", else
  // digits with a plain exponent (no '+', no leading zeros).
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  std::string out;
  if (!mantissa.empty() && mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  const int n = static_cast<int>(digits.size());
  const int point = exponent + 1;  // digits before the decimal point
  if (point > 0 && point <= 16) {
    if (point >= n) {
      out += digits;
      out.append(static_cast<std::size_t>(point - n), '0');
      out += ".0";
    } else {
      out.append(digits, 0, static_cast<std::size_t>(point));
      out += '.';
      out.append(digits, static_cast<std::size_t>(point));
    }
  } else if (point > -5 && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += std::to_string(exponent);
  }
  return out;
}

void Value::dump_to(std::string& out) const { dump_value(*this, out); }
void Value::dump_to(TextBuffer& out) const { dump_value(*this, out); }

std::string Value::dump() const {
  std::string out;
  dump_to(out);
  return out;
}

}  // namespace vantory::util::json
