/*
 * Converts filter values between kinds: to integers, text, date-times and floats. to_int and
 * to_date_time share saturating_int for floats, to_text recurses into lists, and parse_float_text
 * relies on decimal_exponent to settle out-of-range results. The text parsers check the shape of
 * their input themselves before handing it to std::from_chars, so signs and letters the standard
 * parser would treat differently are settled here.
 */
#include "value/conversion.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "vantory/util/text.h"

namespace vantory::filter::value {

namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

std::optional<std::int64_t> parse_int_text(std::string_view text) {
  // from_chars takes a "-" but no "+"; the "+" is ours. One sign at most,
  // and digits right after it.
  std::size_t first_digit = 0;
  // Example: "+-5" drops the "+", then finds "-" where a digit must be, and fails.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  } else if (!text.empty() && text.front() == '-') {
    first_digit = 1;
  }
  // Empty text, a lone sign and a sign not followed by a digit all fail here.
  if (text.size() <= first_digit || !is_digit(text[first_digit])) return std::nullopt;
  std::int64_t out = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  // Overflow, which from_chars reports as out of range, and any trailing character, as in "12a",
  // give none.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return out;
}

// The decimal exponent of the first significant digit of a number text
// without sign (1e400 gives 400, 0.001e-400 gives -403); tells an overflow
// from an underflow when the double parser reports the value out of range.
long long decimal_exponent(std::string_view number) {
  std::size_t i = 0;
  long long position = 0;
  long long leading_fraction_zeros = 0;
  bool after_point = false;
  bool seen_significant = false;
  // Counts the integer digits from the first significant one (position) and the zeros right after
  // the point before it; "120" gives position 3 and so exponent 2.
  for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
    const char c = number[i];
    if (c == '.') {
      after_point = true;
    } else if (!seen_significant && c == '0') {
      if (after_point) ++leading_fraction_zeros;
    } else {
      seen_significant = true;
      if (!after_point) ++position;
    }
  }
  long long exponent = 0;
  if (i < number.size()) {
    ++i;
    bool negative = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
    // Digits stop accumulating once this bound is reached, so a very long exponent cannot overflow
    // long long yet still tells large from small.
    constexpr long long saturation = 1'000'000'000;
    for (; i < number.size(); ++i) {
      if (exponent < saturation) exponent = exponent * 10 + (number[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // No significant digit before the point means a fraction: 0.001 has two leading fraction zeros,
  // giving -3.
  return exponent + (position > 0 ? position - 1 : -leading_fraction_zeros - 1);
}

}  // namespace

std::int64_t saturating_int(double d) noexcept {
  // 2^63 is exact as a double; anything strictly between -2^63 and 2^63 truncates into int64
  // without overflow, and the infinities fall to the limits.
  constexpr double two_to_63 = 9223372036854775808.0;
  if (std::isnan(d)) return 0;
  if (d >= two_to_63) return std::numeric_limits<std::int64_t>::max();
  if (d <= -two_to_63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

std::optional<std::int64_t> to_int(const Value& v) {
  switch (v.kind()) {
    case Kind::string: return parse_int_text(v.as_string());
    case Kind::int_: return v.as_int();
    case Kind::float_: return saturating_int(v.as_float());
    case Kind::date_time: return v.as_date_time().unix_seconds();
    case Kind::list: return static_cast<std::int64_t>(v.as_list().size());
  }
  return std::nullopt;
}

std::string float_text(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  // The longest fixed form is the smallest subnormal: "0." and 323 zeros
  // before its digit, or the largest double's 309 digits.
  char buffer[400];
  // Without a precision, to_chars writes the shortest digits that read back to d, here in fixed
  // notation: 1e21 gives "1000000000000000000000".
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
  return std::string(buffer, r.ptr);
}

std::string to_text(const Value& v) {
  switch (v.kind()) {
    case Kind::string: return std::string(v.as_string());
    case Kind::int_: return std::to_string(v.as_int());
    case Kind::float_: return float_text(v.as_float());
    case Kind::date_time: return v.as_date_time().to_rfc3339_offset();
    case Kind::list: {
      std::string out;
      bool first = true;
      for (const Value& element : v.as_list()) {
        // Nested lists flatten: [[1,2],3] gives "1,2,3", and an empty list gives empty text.
        if (!first) out += ',';
        first = false;
        out += to_text(element);
      }
      return out;
    }
  }
  return {};
}

std::optional<util::DateTime> to_date_time(const Value& v) {
  switch (v.kind()) {
    case Kind::string: {
      auto parsed = util::parse_rfc3339(v.as_string());
      if (!parsed) return std::nullopt;
      return *parsed;
    }
    case Kind::int_: return util::DateTime::from_unix(v.as_int());
    // Fractional seconds truncate toward zero: 1.9 gives second 1, -1.5 gives second -1.
    case Kind::float_: return util::DateTime::from_unix(saturating_int(v.as_float()));
    case Kind::date_time: return v.as_date_time();
    case Kind::list: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<double> parse_float_text(std::string_view text) {
  bool negative = false;
  std::string_view body = text;
  // The sign is taken off here so from_chars sees an unsigned body; a second sign in front is
  // refused below.
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body.empty()) return std::nullopt;

  if (!is_digit(body.front()) && body.front() != '.') {
    // from_chars also takes "nan(...)" and would take a second sign.
    const bool special =
        util::iequals_ascii(body, "inf") || util::iequals_ascii(body, "infinity") || util::iequals_ascii(body, "nan");
    if (!special) return std::nullopt;
    // Example: "-Infinity" gives negative infinity; "-nan" gives a NaN with its sign flipped.
    const double magnitude = util::iequals_ascii(body, "nan") ? std::numeric_limits<double>::quiet_NaN()
                                                              : std::numeric_limits<double>::infinity();
    return negative ? -magnitude : magnitude;
  }

  // Digits, point, exponent only: from_chars would also take hexadecimal
  // digits after "0x" in some forms, and nothing else belongs here.
  for (const char c : body) {
    // Signs stay allowed for the exponent; a misplaced one, as in "1-2", is caught by the
    // end-pointer check below.
    if (!is_digit(c) && c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') return std::nullopt;
  }
  double d = 0;
  const auto r = std::from_chars(body.data(), body.data() + body.size(), d, std::chars_format::general);
  // A body with no number at all fails here too, since from_chars then leaves the pointer at the
  // start.
  if (r.ptr != body.data() + body.size()) return std::nullopt;
  if (r.ec == std::errc::result_out_of_range) {
    // On out of range from_chars leaves d untouched, so the exponent decides: "1e400" gives
    // infinity, "1e-400" zero, and "-1e-400" then negative zero.
    d = decimal_exponent(body) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (r.ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -d : d;
}

}  // namespace vantory::filter::value
