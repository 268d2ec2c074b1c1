// Conversions between value kinds. The item's kind governs a comparison: the
// operand is converted into it. A failed conversion carries nothing; the
// comparison turns it into an undetermined result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vantory/filter/value/value.h"
#include "vantory/util/date_time.h"

namespace vantory::filter::value {

// int: itself; float: truncated, NaN 0, saturated at the i64 range;
// date_time: whole seconds since 1970 (floor); list: its length; string: an
// optional "+" or "-" and decimal digits, nothing else, within range.
std::optional<std::int64_t> to_int(const Value& v);

// Never fails. Floats positionally in their shortest round-trip digits,
// date-times in RFC 3339 ending in "+00:00", lists joined by ",".
std::string to_text(const Value& v);

// date_time: itself; int: seconds since 1970; float: via to_int; string:
// lenient RFC 3339 with an offset; list: fails. Fails outside the range
// the date-time type holds.
std::optional<util::DateTime> to_date_time(const Value& v);

// Truncation toward zero with saturation; NaN gives 0.
std::int64_t saturating_int(double d) noexcept;

// The text of a float: "NaN", "inf", "-inf", "-0", else the shortest digits
// that read back to the same double, without exponent ("1", "0.1").
std::string float_text(double d);

// A double from text: an optional sign, then digits with an optional point,
// fraction and exponent (at least one digit), or "inf", "infinity", "nan" in
// any letter case. Magnitudes beyond the double range give an infinity, tiny
// ones zero.
std::optional<double> parse_float_text(std::string_view text);

}  // namespace vantory::filter::value
