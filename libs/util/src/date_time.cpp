/*
 * Converts between instants, kept as whole Unix seconds plus a nanosecond count, and civil UTC
 * fields, writes them as RFC 3339 text, and parses RFC 3339 and RFC 5322 date texts. The from_unix
 * and from_civil factories check the seconds against [min_seconds, max_seconds], or the fields
 * against their ranges, before calling the constructor, and report failure as an empty optional.
 * Both parsers scan fields left to right into a zero-initialised CivilDateTime plus an offset in
 * seconds east of UTC. They then hand both to make_instant, which validates them, builds the local
 * instant and shifts it to UTC. Parser failures are DateTimeError kinds that TRY passes straight
 * up.
 */
#include "vantory/util/date_time.h"

#include <array>
#include <cstdio>

#include "vantory/util/text.h"

namespace vantory::util {

namespace {

constexpr std::int64_t seconds_per_day = 86'400;
constexpr std::int64_t nanos_per_second = 1'000'000'000;
// Seconds from 1601-01-01T00:00:00Z to 1970-01-01T00:00:00Z.
constexpr std::int64_t chromium_epoch_offset_seconds = 11'644'473'600;

// Rounds the quotient toward negative infinity, where C++ truncates toward zero: floor_div(-1,
// 1000) gives q = 0, a remainder of -1 and signs that differ, so it returns -1.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The remainder that matches floor_div, with the sign of b, so a == floor_div(a, b) * b +
// floor_mod(a, b): floor_mod(-1, 1000) is -1 + 1000 = 999.
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) {
  const std::int64_t r = a % b;
  return (r != 0 && ((r < 0) != (b < 0))) ? r + b : r;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March so the leap day falls at the end of the year. January and February
  // belong to the previous year, so 2000-01-15 is computed as day 320 of year 1999.
  y -= m <= 2;
  // Eras are 400-year Gregorian cycles of 146,097 days. Floor division keeps yoe in 0..399 for
  // negative years too.
  const std::int64_t era = floor_div(y, 400);
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from March 1, 0..365. (153 * mp + 2) / 5 sums the 31/30-day month
  // lengths from March, so March 1 gives 0 and April 1 gives 31.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  // 365 days per year of the era, plus one leap day every fourth year, less one every hundredth.
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Shifts the count from 0000-03-01 to 1970-01-01. For 1970-01-01: y = 1969, era 4, yoe 369, doy
  // 306, doe 135,080, and 4 * 146,097 + 135,080 - 719,468 = 0.
  return era * 146'097 + static_cast<std::int64_t>(doe) - 719'468;
}

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Inverse of days_from_civil. Day 0 gives z = 719,468, era 4, doe 135,080, yoe 369, doy 306, mp
// 10, d 1 and m 1, and the year becomes 1969 + 1 = 1970.
constexpr CivilDate civil_from_days(std::int64_t z) {
  z += 719'468;
  const std::int64_t era = floor_div(z, 146'097);
  const auto doe = static_cast<unsigned>(z - era * 146'097);
  // Removes the era's leap days before dividing by 365, so the last day of a leap year still maps
  // to that year and yoe stays in 0..399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March (0..11); this maps it back to 1..12.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February were counted in the previous year, so they move forward one.
  return {y + (m <= 2), m, d};
}

constexpr bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1..12 because it indexes the table directly; from_civil checks the month before it
// calls this.
constexpr unsigned days_in_month(std::int64_t y, unsigned m) {
  constexpr std::array<unsigned, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && is_leap(y)) ? 29 : days[m - 1];
}

// First second of January 1 of min_year and last second of December 31 of max_year: the inclusive
// bounds from_unix enforces.
constexpr std::int64_t min_seconds = days_from_civil(DateTime::min_year, 1, 1) * seconds_per_day;
constexpr std::int64_t max_seconds =
    days_from_civil(DateTime::max_year, 12, 31) * seconds_per_day + seconds_per_day - 1;

Err<DateTimeError> fail(DateTimeError::Kind kind) { return Err{DateTimeError{kind}}; }

}  // namespace

std::string DateTimeError::to_string() const {
  switch (kind) {
    case Kind::invalid: return "input contains invalid characters";
    case Kind::out_of_range: return "input is out of range";
    case Kind::too_short: return "premature end of input";
    case Kind::too_long: return "trailing input";
    case Kind::impossible: return "no possible date and time matching input";
  }
  // Reached only by a kind value outside the listed enumerators.
  return "invalid date and time";
}

// Rejects a nanosecond part of one second or more and any seconds outside the year bounds, with an
// empty optional rather than an error.
std::optional<DateTime> DateTime::from_unix(std::int64_t seconds, std::uint32_t nanos) {
  if (nanos >= nanos_per_second || seconds < min_seconds || seconds > max_seconds) {
    return std::nullopt;
  }
  return DateTime(seconds, nanos);
}

// The floor split keeps the nanoseconds in 0..999,000,000 for negative counts: -1,500 ms gives
// seconds -2 and 500,000,000 nanos, that is 1.5 seconds before the epoch.
std::optional<DateTime> DateTime::from_unix_millis(std::int64_t millis) {
  return from_unix(floor_div(millis, 1000), static_cast<std::uint32_t>(floor_mod(millis, 1000)) * 1'000'000u);
}

std::optional<DateTime> DateTime::from_unix_micros(std::int64_t micros) {
  return from_unix(floor_div(micros, 1'000'000), static_cast<std::uint32_t>(floor_mod(micros, 1'000'000)) * 1000u);
}

std::optional<DateTime> DateTime::from_chromium_micros(std::int64_t micros) {
  // The whole seconds of any 64-bit microsecond count are far from overflow,
  // so shifting the epoch afterwards cannot overflow either.
  const std::int64_t seconds = floor_div(micros, 1'000'000) - chromium_epoch_offset_seconds;
  // The remainder is 0..999,999 microseconds, at most 999,999,000 nanoseconds. A count of
  // 11,644,473,600,000,000 gives 0 seconds, the Unix epoch.
  return from_unix(seconds, static_cast<std::uint32_t>(floor_mod(micros, 1'000'000)) * 1000u);
}

std::optional<DateTime> DateTime::from_civil(const CivilDateTime& c) {
  // The month test comes before days_in_month in this chain, so the table is never indexed with
  // month 0 or 13. February 29 passes only in leap years.
  if (c.year < min_year || c.year > max_year || c.month < 1 || c.month > 12 || c.day < 1 ||
      c.day > days_in_month(c.year, c.month) || c.hour > 23 || c.minute > 59 || c.second > 59 ||
      c.nanosecond >= nanos_per_second) {
    return std::nullopt;
  }
  const std::int64_t seconds =
      days_from_civil(c.year, c.month, c.day) * seconds_per_day + c.hour * 3600 + c.minute * 60 + c.second;
  return DateTime(seconds, c.nanosecond);
}

// Both bounds come from the constants, so they bypass from_unix's check.
DateTime DateTime::min() { return DateTime(min_seconds, 0); }
DateTime DateTime::max() { return DateTime(max_seconds, 999'999'999); }

std::optional<std::int64_t> DateTime::unix_millis() const noexcept {
  std::int64_t ms;
  // Any overflow of the product or the sum gives an empty optional. Truncating the nanoseconds
  // equals flooring, because they are never negative: seconds -1 and 999,500,000 nanos give -1,000
  // + 999 = -1 ms.
  if (__builtin_mul_overflow(seconds_, 1000, &ms) || __builtin_add_overflow(ms, nanos_ / 1'000'000, &ms)) {
    return std::nullopt;
  }
  return ms;
}

std::optional<std::int64_t> DateTime::unix_micros() const noexcept {
  std::int64_t us;
  if (__builtin_mul_overflow(seconds_, 1'000'000, &us) || __builtin_add_overflow(us, nanos_ / 1000, &us)) {
    return std::nullopt;
  }
  return us;
}

// Floor division splits the seconds into days and a second of the day in 0..86,399: -1 gives day
// -1 and 86,399, that is 1969-12-31T23:59:59.
CivilDateTime DateTime::to_civil() const noexcept {
  const std::int64_t days = floor_div(seconds_, seconds_per_day);
  const auto secs = static_cast<unsigned>(floor_mod(seconds_, seconds_per_day));
  const CivilDate d = civil_from_days(days);
  return {d.year, d.month, d.day, secs / 3600, secs / 60 % 60, secs % 60, nanos_};
}

std::string DateTime::format(std::string_view suffix) const {
  const CivilDateTime c = to_civil();
  char buf[64];
  int n;
  // Years 0..9999 get four digits. Others get a sign and at least four digits, the width of 5
  // counting the sign, so -1 becomes "-0001" and 10000 becomes "+10000". parse_rfc3339 reads this
  // form back.
  if (c.year >= 0 && c.year <= 9999) {
    n = std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(c.year));
  } else {
    n = std::snprintf(buf, sizeof buf, "%+05lld", static_cast<long long>(c.year));
  }
  std::string out(buf, static_cast<std::size_t>(n));
  n = std::snprintf(buf, sizeof buf, "-%02u-%02uT%02u:%02u:%02u", c.month, c.day, c.hour, c.minute, c.second);
  out.append(buf, static_cast<std::size_t>(n));
  // A zero fraction is left out. Otherwise it uses the shortest of 3, 6 or 9 digits that is exact:
  // 120,000,000 gives ".120", 123,456,000 gives ".123456" and 1,500 gives ".000001500".
  if (nanos_ != 0) {
    if (nanos_ % 1'000'000 == 0) {
      n = std::snprintf(buf, sizeof buf, ".%03u", nanos_ / 1'000'000);
    } else if (nanos_ % 1000 == 0) {
      n = std::snprintf(buf, sizeof buf, ".%06u", nanos_ / 1000);
    } else {
      n = std::snprintf(buf, sizeof buf, ".%09u", nanos_);
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  out += suffix;
  return out;
}

// The two forms differ only in how they write the UTC offset.
std::string DateTime::to_rfc3339_z() const { return format("Z"); }
std::string DateTime::to_rfc3339_offset() const { return format("+00:00"); }

// ------------------------------------------------------------------ RFC 3339

namespace {

// A forward-only cursor over the text. peek returns '\0' at the end, so tests such as is_digit
// fail there without a separate bounds check.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}
  bool at_end() const { return i_ >= s_.size(); }
  char peek() const { return at_end() ? '\0' : s_[i_]; }
  void bump() { ++i_; }
  std::size_t pos() const { return i_; }
  std::string_view rest() const { return s_.substr(i_); }

  // Exactly `count` ASCII digits.
  Result<unsigned, DateTimeError> digits(std::size_t count) {
    unsigned v = 0;
    for (std::size_t k = 0; k < count; ++k) {
      // The end of input reports too_short and a wrong character reports invalid, so the error
      // tells a cut-off text from a malformed one.
      if (at_end()) return fail(DateTimeError::Kind::too_short);
      const char c = peek();
      if (c < '0' || c > '9') return fail(DateTimeError::Kind::invalid);
      v = v * 10 + static_cast<unsigned>(c - '0');
      bump();
    }
    return v;
  }

  Result<void, DateTimeError> expect(char c) {
    if (at_end()) return fail(DateTimeError::Kind::too_short);
    if (peek() != c) return fail(DateTimeError::Kind::invalid);
    bump();
    return ok;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

// ASCII digits only, independent of the C locale.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Builds the instant from local fields and an offset east of UTC in seconds.
Result<DateTime, DateTimeError> make_instant(const CivilDateTime& local, std::int64_t offset) {
  // Day 1..31 is enough here. A day the month lacks, such as February 30, or a year out of bounds
  // fails later in from_civil and reports impossible.
  if (local.month < 1 || local.month > 12 || local.day < 1 || local.day > 31 || local.hour > 23 || local.minute > 59 ||
      local.second > 59) {
    return fail(DateTimeError::Kind::out_of_range);
  }
  const auto instant = DateTime::from_civil(local);
  if (!instant) return fail(DateTimeError::Kind::impossible);
  // The offset is east of UTC, so it is subtracted: 12:00 at +02:00 (offset 7,200) is 10:00 UTC.
  // An instant pushed past the year bounds by the shift reports out_of_range.
  const auto utc = DateTime::from_unix(instant->unix_seconds() - offset, instant->nanos());
  if (!utc) return fail(DateTimeError::Kind::out_of_range);
  return *utc;
}

}  // namespace

Result<DateTime, DateTimeError> parse_rfc3339(std::string_view text) {
  Scanner s(text);
  CivilDateTime c{};
  // Four digits, or a sign and at least four digits for years outside
  // 0..9999 (the form the writer gives them).
  if (s.peek() == '+' || s.peek() == '-') {
    const bool negative = s.peek() == '-';
    s.bump();
    std::int64_t year = TRY(s.digits(4));
    while (is_digit(s.peek())) {
      year = year * 10 + (s.peek() - '0');
      // Stops a long run of digits before it can overflow. A year of exactly max_year + 1 gets
      // through here and is rejected by from_civil as impossible.
      if (year > DateTime::max_year + 1) return fail(DateTimeError::Kind::out_of_range);
      s.bump();
    }
    c.year = negative ? -year : year;
  } else {
    c.year = TRY(s.digits(4));
  }
  TRY(s.expect('-'));
  c.month = TRY(s.digits(2));
  TRY(s.expect('-'));
  c.day = TRY(s.digits(2));
  if (s.at_end()) return fail(DateTimeError::Kind::too_short);
  // The date and time may be separated by 'T', 't' or a single space.
  if (s.peek() != 'T' && s.peek() != 't' && s.peek() != ' ') return fail(DateTimeError::Kind::invalid);
  s.bump();
  c.hour = TRY(s.digits(2));
  TRY(s.expect(':'));
  c.minute = TRY(s.digits(2));
  TRY(s.expect(':'));
  c.second = TRY(s.digits(2));
  if (s.peek() == '.') {
    s.bump();
    // A dot needs at least one digit after it.
    if (!is_digit(s.peek())) return fail(s.at_end() ? DateTimeError::Kind::too_short : DateTimeError::Kind::invalid);
    std::uint32_t nanos = 0;
    std::size_t count = 0;
    while (is_digit(s.peek())) {
      // Digits past the ninth are read but dropped, which truncates rather than rounds. Fewer than
      // nine are padded: ".5" gives 5 * 10^8 = 500,000,000.
      if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(s.peek() - '0');
      ++count;
      s.bump();
    }
    for (; count < 9; ++count) nanos *= 10;
    c.nanosecond = nanos;
  }
  while (s.peek() == ' ' || s.peek() == '\t') s.bump();
  if (s.at_end()) return fail(DateTimeError::Kind::too_short);

  std::int64_t offset = 0;
  if (s.peek() == 'Z' || s.peek() == 'z') {
    s.bump();
  } else if (iequals_ascii(s.rest().substr(0, 3), "utc")) {
    for (int k = 0; k < 3; ++k) s.bump();
  } else if (s.peek() == '+' || s.peek() == '-') {
    const bool negative = s.peek() == '-';
    s.bump();
    const unsigned hours = TRY(s.digits(2));
    unsigned minutes = 0;
    if (s.peek() == ':') {
      s.bump();
      minutes = TRY(s.digits(2));
    } else if (is_digit(s.peek())) {
      minutes = TRY(s.digits(2));
    }
    if (hours > 23 || minutes > 59) return fail(DateTimeError::Kind::out_of_range);
    offset = static_cast<std::int64_t>(hours * 3600 + minutes * 60) * (negative ? -1 : 1);
  } else {
    return fail(DateTimeError::Kind::invalid);
  }
  // Nothing may follow the zone; trailing text reports too_long.
  if (!s.at_end()) return fail(DateTimeError::Kind::too_long);
  return make_instant(c, offset);
}

// ------------------------------------------------------------------ RFC 5322

namespace {

// Unlike Scanner it never fails on its own reads. word and number return an empty view when
// nothing matches, and the caller decides what that means.
class MailDateScanner {
 public:
  explicit MailDateScanner(std::string_view s) : s_(s) {}

  // Folding white space and (nested) comments.
  Result<void, DateTimeError> skip_cfws() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++i_;
      } else if (c == '(') {
        // depth starts at 0 because the inner loop reads the opening parenthesis itself. "(a (b)
        // c)" goes to depth 1, 2, 1, 0 and stops, and a backslash keeps the next character, such
        // as an escaped ')', from counting.
        int depth = 0;
        while (i_ < s_.size()) {
          const char d = s_[i_++];
          if (d == '\\') {
            if (i_ < s_.size()) ++i_;
          } else if (d == '(') {
            ++depth;
          } else if (d == ')') {
            if (--depth == 0) break;
          }
        }
        // A comment still open at the end of input reports too_short.
        if (depth != 0) return fail(DateTimeError::Kind::too_short);
      } else {
        break;
      }
    }
    return ok;
  }

  bool at_end() const { return i_ >= s_.size(); }
  char peek() const { return at_end() ? '\0' : s_[i_]; }
  void bump() { ++i_; }

  std::string_view word() {
    const std::size_t start = i_;
    while (i_ < s_.size() && ((s_[i_] >= 'a' && s_[i_] <= 'z') || (s_[i_] >= 'A' && s_[i_] <= 'Z'))) {
      ++i_;
    }
    return s_.substr(start, i_ - start);
  }

  std::string_view number() {
    const std::size_t start = i_;
    while (i_ < s_.size() && is_digit(s_[i_])) ++i_;
    return s_.substr(start, i_ - start);
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

// At most nine digits, so v stays within 999,999,999, which a 32-bit unsigned holds. An empty run
// gives no number.
std::optional<unsigned> to_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  unsigned v = 0;
  for (const char c : digits) v = v * 10 + static_cast<unsigned>(c - '0');
  return v;
}

// Accepts only the three-letter abbreviations, in any ASCII case, and returns 1..12.
std::optional<unsigned> month_from_name(std::string_view name) {
  static constexpr std::array<std::string_view, 12> months{"jan", "feb", "mar", "apr", "may", "jun",
                                                           "jul", "aug", "sep", "oct", "nov", "dec"};
  for (std::size_t i = 0; i < months.size(); ++i) {
    if (iequals_ascii(name, months[i])) return static_cast<unsigned>(i + 1);
  }
  return std::nullopt;
}

bool is_day_name(std::string_view name) {
  static constexpr std::array<std::string_view, 7> days{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
  for (const auto d : days) {
    if (iequals_ascii(name, d)) return true;
  }
  return false;
}

// Offset east of UTC in seconds of an obsolete zone name.
std::optional<std::int64_t> obsolete_zone(std::string_view name) {
  struct Zone {
    std::string_view name;
    int hours;
  };
  // Offsets are stored in hours and converted to seconds on a match.
  static constexpr std::array<Zone, 10> zones{{{"ut", 0},
                                               {"gmt", 0},
                                               {"est", -5},
                                               {"edt", -4},
                                               {"cst", -6},
                                               {"cdt", -5},
                                               {"mst", -7},
                                               {"mdt", -6},
                                               {"pst", -8},
                                               {"pdt", -7}}};
  for (const auto& z : zones) {
    if (iequals_ascii(name, z.name)) return z.hours * 3600;
  }
  // Military zones carry no reliable meaning; the RFC says to read them as
  // an unknown offset, that is UTC.
  if (name.size() == 1) {
    const char c = to_lower_ascii(name[0]);
    if (c >= 'a' && c <= 'z' && c != 'j') return 0;
  }
  return std::nullopt;
}

}  // namespace

Result<DateTime, DateTimeError> parse_rfc5322(std::string_view text) {
  using K = DateTimeError::Kind;
  MailDateScanner s(text);
  TRY(s.skip_cfws());
  if (s.at_end()) return fail(K::too_short);

  CivilDateTime c{};
  // Optional day of week followed by a comma.
  if (!is_digit(s.peek())) {
    const std::string_view day_name = s.word();
    if (!is_day_name(day_name)) return fail(K::invalid);
    TRY(s.skip_cfws());
    if (s.peek() != ',') return fail(s.at_end() ? K::too_short : K::invalid);
    s.bump();
    TRY(s.skip_cfws());
  }

  const auto day = to_number(s.number());
  // Day 0 passes here and is rejected by make_instant as out_of_range.
  if (!day || *day > 31) return fail(s.at_end() ? K::too_short : K::invalid);
  c.day = *day;
  TRY(s.skip_cfws());

  const auto month = month_from_name(s.word());
  if (!month) return fail(s.at_end() ? K::too_short : K::invalid);
  c.month = *month;
  TRY(s.skip_cfws());

  const std::string_view year_digits = s.number();
  const auto year = to_number(year_digits);
  if (!year) return fail(s.at_end() ? K::too_short : K::invalid);
  // At least two digits: a one-digit year has no reading in either RFC.
  if (year_digits.size() < 2) return fail(K::invalid);
  // Two-digit years split at 50: "49" gives 2049 and "50" gives 1950. Three digits count from
  // 1900, so "104" gives 2004. Four or more are taken as written.
  if (year_digits.size() == 2) {
    c.year = *year < 50 ? 2000 + *year : 1900 + *year;
  } else if (year_digits.size() == 3) {
    c.year = 1900 + *year;
  } else {
    c.year = *year;
  }
  TRY(s.skip_cfws());

  const std::string_view hour_digits = s.number();
  const auto hour = to_number(hour_digits);
  if (!hour || hour_digits.size() != 2) return fail(s.at_end() ? K::too_short : K::invalid);
  c.hour = *hour;
  TRY(s.skip_cfws());
  if (s.peek() != ':') return fail(s.at_end() ? K::too_short : K::invalid);
  s.bump();
  TRY(s.skip_cfws());
  const std::string_view minute_digits = s.number();
  const auto minute = to_number(minute_digits);
  if (!minute || minute_digits.size() != 2) return fail(s.at_end() ? K::too_short : K::invalid);
  c.minute = *minute;
  TRY(s.skip_cfws());
  // The seconds are optional; without them c.second stays 0 from the zero initialisation.
  if (s.peek() == ':') {
    s.bump();
    TRY(s.skip_cfws());
    const std::string_view second_digits = s.number();
    const auto second = to_number(second_digits);
    if (!second || second_digits.size() != 2) return fail(s.at_end() ? K::too_short : K::invalid);
    c.second = *second;
    TRY(s.skip_cfws());
  }

  if (s.at_end()) return fail(K::too_short);
  std::int64_t offset = 0;
  // Numeric zones take exactly four digits, read as hours and minutes: "-0130" gives 1 hour 30
  // minutes, that is -5,400 seconds.
  if (s.peek() == '+' || s.peek() == '-') {
    const bool negative = s.peek() == '-';
    s.bump();
    const std::string_view zone_digits = s.number();
    const auto zone = to_number(zone_digits);
    if (!zone || zone_digits.size() != 4) return fail(s.at_end() ? K::too_short : K::invalid);
    const unsigned hours = *zone / 100;
    const unsigned minutes = *zone % 100;
    if (minutes > 59) return fail(K::out_of_range);
    offset = static_cast<std::int64_t>(hours * 3600 + minutes * 60) * (negative ? -1 : 1);
  } else {
    // Anything else must be a zone name. An empty word, such as one before a digit, matches no
    // name and reports invalid.
    const auto zone = obsolete_zone(s.word());
    if (!zone) return fail(K::invalid);
    offset = *zone;
  }
  // Comments and white space may follow the zone, but nothing else.
  TRY(s.skip_cfws());
  if (!s.at_end()) return fail(K::too_long);
  return make_instant(c, offset);
}

}  // namespace vantory::util
