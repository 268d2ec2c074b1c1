/*
 * Parses JSON text into a Value tree by recursive descent, stamping each value and each object key
 * with a 1-based line and byte column. parse builds a Parser and calls parse_document, which skips
 * white space, reads one value, and fails if anything but white space follows. The Parser keeps a
 * byte offset, the current line and the offset where that line began. Only skip_white_space moves
 * to a new line, which is sound because raw control bytes inside strings are rejected. Failures
 * are returned as Err values carrying the current position, containers deeper than
 * max_nesting_depth fail, and DuplicateKeys::last_wins merges repeated object keys.
 */
#include "vantory/util/json/parse.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

#include "vantory/util/text.h"

namespace vantory::util::json {

class Parser {
 public:
  Parser(std::string_view text, ParseOptions options) : text_(text), options_(options) {}

  Result<Value, Error> parse_document() {
    skip_white_space();
    // Empty or all-white-space input stops here, so parse_value is never called at the end of the
    // text.
    if (at_end()) return fail("EOF while parsing a value");
    Value v = TRY(parse_value(0));
    skip_white_space();
    if (!at_end()) return fail("trailing characters");
    return v;
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  // Callers must check at_end first, because there is no bounds check here.
  char peek() const { return text_[pos_]; }

  // Columns count bytes, not characters. For example, with the line starting at offset 5 and pos_
  // at 7, the column is 3.
  Position position() const { return Position{line_, static_cast<std::uint32_t>(pos_ - line_start_ + 1)}; }

  Err<Error> fail(std::string message) const { return Err{Error(std::move(message), position())}; }

  void skip_white_space() {
    while (!at_end()) {
      const char c = peek();
      if (c == '\n') {
        ++pos_;
        ++line_;
        line_start_ = pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else {
        break;
      }
    }
  }

  Result<Value, Error> parse_value(std::size_t depth) {
    // The start is taken before anything is consumed, so each value records the position of its
    // first character.
    const Position start = position();
    Value v;
    switch (peek()) {
      // null leaves v as it was default-constructed above.
      case 'n': TRY(expect_literal("null")); break;
      case 't':
        TRY(expect_literal("true"));
        v = Value(true);
        break;
      case 'f':
        TRY(expect_literal("false"));
        v = Value(false);
        break;
      case '"': v = Value(TRY(parse_string())); break;
      // Containers get depth + 1 and compare it with the limit themselves. Their elements are
      // parsed at that same depth, so N nested containers pass and N + 1 fail.
      case '[': v = TRY(parse_array(depth + 1)); break;
      case '{': v = TRY(parse_object(depth + 1)); break;
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) {
          v = TRY(parse_number());
        } else {
          return fail("expected value");
        }
    }
    v.set_position(start);
    return v;
  }

  Result<void, Error> expect_literal(std::string_view word) {
    for (const char c : word) {
      if (at_end()) return fail("EOF while parsing a value");
      // The error lands on the first differing byte, so "nul!" fails at '!'.
      if (peek() != c) return fail("expected ident");
      ++pos_;
    }
    return ok;
  }

  Result<Value, Error> parse_number() {
    const std::size_t start = pos_;
    bool negative = false;
    if (peek() == '-') {
      negative = true;
      ++pos_;
    }
    auto digits = [&] {
      const std::size_t from = pos_;
      while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
      return pos_ - from;
    };
    const std::size_t int_start = pos_;
    const std::size_t int_digits = digits();
    if (int_digits == 0) return fail("invalid number");
    // A leading zero followed by more digits, such as "01", fails. pos_ is reset so the error
    // points at the second digit.
    if (int_digits > 1 && text_[int_start] == '0') {
      pos_ = int_start + 1;
      return fail("invalid number");
    }
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      is_float = true;
      ++pos_;
      // A point needs digits after it, so "1." and "1.e5" both fail here.
      if (digits() == 0) return fail("invalid number");
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      is_float = true;
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      if (digits() == 0) return fail("invalid number");
    }
    const std::string_view lexeme = text_.substr(start, pos_ - start);

    // from_chars reads only the digits after any sign. A magnitude too large for uint64, such as
    // 18446744073709551616, makes r.ec an error and falls through to the float path.
    if (!is_float) {
      std::uint64_t magnitude = 0;
      const auto r = std::from_chars(text_.data() + int_start, text_.data() + pos_, magnitude);
      if (r.ec == std::errc()) {
        if (!negative) return Value(magnitude);
        // "-0" and magnitudes beyond the signed range read as floats.
        if (magnitude != 0 && magnitude <= std::uint64_t{1} << 63) {
          // The unsigned subtraction wraps, and converting back gives the negative value. For a
          // magnitude of exactly 2^63 this yields INT64_MIN.
          return Value(static_cast<std::int64_t>(0 - magnitude));
        }
      }
    }
    // This path handles fractions, exponents, "-0" and integers too large for 64 bits.
    return parse_float(lexeme, negative);
  }

  Result<Value, Error> parse_float(std::string_view lexeme, bool negative) {
    double d = 0;
    const auto r = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), d);
    if (r.ec == std::errc::result_out_of_range) {
      // Tell overflow from underflow by the decimal exponent of the first
      // significant digit; underflow reads as zero like any tiny number.
      if (decimal_exponent(lexeme) > 0) return fail("number out of range");
      // The sign survives the underflow, so "-1e-400" reads as -0.0.
      d = negative ? -0.0 : 0.0;
    } else if (r.ec != std::errc() || !std::isfinite(d)) {
      return fail("number out of range");
    }
    return Value(d);
  }

  // Returns r such that the value lies in [10^(r-1), 10^r). r is the count of digits before the
  // point, or minus the count of zeros that lead the fraction, plus the written exponent. For
  // example, "123.4" gives 3, "0.001" gives -2 and "1e400" gives 401.
  static long long decimal_exponent(std::string_view lexeme) {
    std::size_t i = 0;
    if (i < lexeme.size() && lexeme[i] == '-') ++i;
    long long position = 0;  // digits before the point, counting from the first non-zero
    bool seen_significant = false;
    bool after_point = false;
    long long leading_fraction_zeros = 0;
    for (; i < lexeme.size() && lexeme[i] != 'e' && lexeme[i] != 'E'; ++i) {
      const char c = lexeme[i];
      if (c == '.') {
        after_point = true;
        continue;
      }
      if (!seen_significant && c == '0') {
        if (after_point) ++leading_fraction_zeros;
        continue;
      }
      seen_significant = true;
      if (!after_point) ++position;
    }
    // An all-zero mantissa returns -1, so a zero with a huge exponent counts as underflow and
    // reads as zero.
    if (!seen_significant) return -1;
    long long exponent = 0;
    if (i < lexeme.size()) {
      ++i;
      bool neg = false;
      // parse_number guarantees at least one digit after 'e' and its sign, so these reads stay in
      // range.
      if (lexeme[i] == '+' || lexeme[i] == '-') neg = lexeme[i++] == '-';
      for (; i < lexeme.size(); ++i) {
        // The exponent stops growing once it reaches a billion, so an absurdly long exponent
        // cannot overflow and keeps its sign for the test above.
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (lexeme[i] - '0');
      }
      if (neg) exponent = -exponent;
    }
    return exponent + (position > 0 ? position : -leading_fraction_zeros);
  }

  // Reads exactly four hex digits in either case. The error points at the first byte that is not a
  // hex digit.
  Result<unsigned, Error> parse_hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return fail("EOF while parsing a string");
      const char c = peek();
      unsigned digit;
      if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
      else return fail("invalid escape");
      value = value * 16 + digit;
      ++pos_;
    }
    return value;
  }

  // Must be called with pos_ at the opening quote.
  Result<std::string, Error> parse_string() {
    ++pos_;  // opening quote
    std::string out;
    while (true) {
      // Unescaped bytes are copied as whole runs. A run ends at a quote, a backslash, a control
      // byte or the end of the text.
      const std::size_t run_start = pos_;
      while (!at_end()) {
        const auto c = static_cast<unsigned char>(peek());
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++pos_;
      }
      const std::string_view run = text_.substr(run_start, pos_ - run_start);
      // Only raw runs need checking, since escapes are written through append_utf8. On failure the
      // error points at the start of the run, not at the bad byte.
      if (!is_valid_utf8(run)) {
        pos_ = run_start;
        return fail("invalid unicode code point");
      }
      out.append(run);
      if (at_end()) return fail("EOF while parsing a string");
      const char c = peek();
      if (c == '"') {
        ++pos_;
        return out;
      }
      // Reaching here means the byte is below 0x20, such as a raw newline.
      if (c != '\\') return fail("control character (\\u0000-\\u001F) found while parsing a string");
      ++pos_;
      if (at_end()) return fail("EOF while parsing a string");
      const char e = peek();
      ++pos_;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = TRY(parse_hex4());
          // A low surrogate cannot start an escape on its own.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone leading surrogate in hex escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (text_.substr(pos_, 2) != "\\u") return fail("unexpected end of hex escape");
            pos_ += 2;
            const unsigned low = TRY(parse_hex4());
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, static_cast<char32_t>(cp));
          break;
        }
        // Stepping back makes the error point at the bad escape letter rather than after it.
        default: --pos_; return fail("invalid escape");
      }
    }
  }

  Result<Value, Error> parse_array(std::size_t depth) {
    // The depth check comes before '[' is consumed, so the error points at the bracket.
    if (depth > max_nesting_depth) return fail("recursion limit exceeded");
    ++pos_;
    Array items;
    skip_white_space();
    if (at_end()) return fail("EOF while parsing a list");
    // The empty array is handled apart so that inside the loop a ']' can only follow a comma,
    // which is reported as a trailing comma.
    if (peek() == ']') {
      ++pos_;
      return Value(std::move(items));
    }
    while (true) {
      skip_white_space();
      if (at_end()) return fail("EOF while parsing a list");
      if (peek() == ']') return fail("trailing comma");
      items.push_back(TRY(parse_value(depth)));
      skip_white_space();
      if (at_end()) return fail("EOF while parsing a list");
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() == ']') {
        ++pos_;
        return Value(std::move(items));
      }
      return fail("expected `,` or `]`");
    }
  }

  Result<Value, Error> parse_object(std::size_t depth) {
    if (depth > max_nesting_depth) return fail("recursion limit exceeded");
    ++pos_;
    Object members;
    skip_white_space();
    if (at_end()) return fail("EOF while parsing an object");
    if (peek() == '}') {
      ++pos_;
      return Value(std::move(members));
    }
    while (true) {
      skip_white_space();
      if (at_end()) return fail("EOF while parsing an object");
      if (peek() == '}') return fail("trailing comma");
      if (peek() != '"') return fail("key must be a string");
      // A key's position is that of its opening quote. It is kept on the member, since a string
      // has no position of its own.
      const Position key_position = position();
      std::string key = TRY(parse_string());
      skip_white_space();
      if (at_end()) return fail("EOF while parsing an object");
      if (peek() != ':') return fail("expected `:`");
      ++pos_;
      skip_white_space();
      if (at_end()) return fail("EOF while parsing a value");
      Value value = TRY(parse_value(depth));
      // Members keep source order, and a repeated key stays as a separate member unless last_wins
      // is set.
      members.push_back(Member{std::move(key), std::move(value), key_position});
      skip_white_space();
      if (at_end()) return fail("EOF while parsing an object");
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() == '}') {
        ++pos_;
        break;
      }
      return fail("expected `,` or `}`");
    }
    if (options_.duplicate_keys == DuplicateKeys::last_wins) keep_last_of_each_key(members);
    return Value(std::move(members));
  }

  // One member per key, at the place of its first occurrence, holding the
  // value of its last.
  static void keep_last_of_each_key(Object& members) {
    // With fewer than two members there can be no duplicate.
    if (members.size() < 2) return;
    // Maps each key, viewed inside the kept member, to that member's index in out.
    std::unordered_map<std::string_view, std::size_t> first;
    Object out;
    out.reserve(members.size());
    for (Member& m : members) {
      const auto [it, inserted] = first.try_emplace(m.key, out.size());
      if (inserted) {
        out.push_back(std::move(m));
        // The key view must point into the kept member, which no longer moves
        // once reserved.
        first.erase(it);
        first.emplace(out.back().key, out.size() - 1);
      } else {
        // A repeated key replaces only the value. For example, {"a":1,"b":2,"a":3} becomes a:3
        // then b:2, with a at its first key position.
        out[it->second].value = std::move(m.value);
      }
    }
    members = std::move(out);
  }

  // The parser does not own the text, so the text must outlive the Parser and any errors it
  // creates.
  std::string_view text_;
  ParseOptions options_;
  std::size_t pos_ = 0;
  std::uint32_t line_ = 1;
  // This is the byte offset where the current line begins, and position() measures columns from
  // it.
  std::size_t line_start_ = 0;
};

// Each call uses a fresh Parser, so no state carries over between documents.
Result<Value, Error> parse(std::string_view text, ParseOptions options) {
  return Parser(text, options).parse_document();
}

}  // namespace vantory::util::json
