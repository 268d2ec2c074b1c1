// A UTC instant with nanosecond precision and a wide range (years -262143 to
// 262142), its text forms (RFC 3339, RFC 5322 mail dates) and the epoch
// conversions the sources need (Unix seconds/milliseconds/microseconds, the
// Chromium epoch of 1601-01-01).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vantory/util/result.h"

namespace vantory::util {

struct CivilDateTime {
  std::int64_t year;
  unsigned month;            // 1..12
  unsigned day;              // 1..31
  unsigned hour;             // 0..23
  unsigned minute;           // 0..59
  unsigned second;           // 0..59
  std::uint32_t nanosecond;  // 0..999'999'999
};

// Why a text is not a date-time. The text is part of error JSON; it never
// quotes the input.
struct DateTimeError {
  enum class Kind { invalid, out_of_range, too_short, too_long, impossible };
  Kind kind;
  std::string to_string() const;
  friend bool operator==(const DateTimeError&, const DateTimeError&) = default;
};

class DateTime {
 public:
  static constexpr std::int64_t min_year = -262143;
  static constexpr std::int64_t max_year = 262142;

  // 1970-01-01T00:00:00Z.
  constexpr DateTime() = default;

  // Seconds since 1970 (negative before) and the nanoseconds past that second.
  static std::optional<DateTime> from_unix(std::int64_t seconds, std::uint32_t nanos = 0);
  static std::optional<DateTime> from_unix_millis(std::int64_t millis);
  static std::optional<DateTime> from_unix_micros(std::int64_t micros);
  // Microseconds since 1601-01-01T00:00:00Z (Chromium's visit times).
  static std::optional<DateTime> from_chromium_micros(std::int64_t micros);
  // An exact calendar date and time in UTC; nullopt for impossible dates.
  static std::optional<DateTime> from_civil(const CivilDateTime& c);

  static DateTime min();
  static DateTime max();

  // Floor of the exact value: 1969-12-31T23:59:59.5Z gives -1.
  std::int64_t unix_seconds() const noexcept { return seconds_; }
  std::uint32_t nanos() const noexcept { return nanos_; }
  // Checked: nullopt when the value does not fit.
  std::optional<std::int64_t> unix_millis() const noexcept;
  std::optional<std::int64_t> unix_micros() const noexcept;

  CivilDateTime to_civil() const noexcept;

  // RFC 3339 in UTC ending in "Z"; the fraction only when not zero, with 3, 6
  // or 9 digits (the fewest that hold it exactly). Years outside 0..9999 get
  // a sign and at least four digits.
  std::string to_rfc3339_z() const;
  // The same ending in "+00:00".
  std::string to_rfc3339_offset() const;

  friend auto operator<=>(const DateTime&, const DateTime&) = default;
  friend bool operator==(const DateTime&, const DateTime&) = default;

 private:
  constexpr DateTime(std::int64_t s, std::uint32_t n) : seconds_(s), nanos_(n) {}
  std::string format(std::string_view suffix) const;

  std::int64_t seconds_ = 0;
  std::uint32_t nanos_ = 0;
};

// RFC 3339 with an offset, read leniently: date, "T"/"t"/" ", time with an
// optional fraction of any length (digits beyond nanoseconds are dropped),
// optional blanks, then "Z"/"z", "UTC" in any case, or ±hh:mm (also ±hhmm,
// ±hh). The result is converted to UTC. Impossible dates (30 February) fail.
Result<DateTime, DateTimeError> parse_rfc3339(std::string_view text);

// A mail Date header (RFC 5322 with the obsolete forms of RFC 2822): optional
// weekday, day, month name, year of at least two digits (two- and
// three-digit years as the RFC says), hh:mm[:ss] with two digits each, a
// numeric or obsolete zone; comments and folding white
// space anywhere between tokens. Garbage is an error, never a guess.
Result<DateTime, DateTimeError> parse_rfc5322(std::string_view text);

}  // namespace vantory::util
