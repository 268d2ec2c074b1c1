/*
 * Tables for the value conversions the operators rely on: to_int, to_text and to_date_time on each
 * kind of owned value, and parse_float_text on raw text. Each case views a ValueOwned and compares
 * the result exactly, printing the input as JSON on failure. A last test checks that a Value view
 * reads through to the owned value it came from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"
#include "value/conversion.h"
#include "vantory/filter/value/value_owned.h"

namespace vantory::filter::value {
namespace {

using testing::utc;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();

// Text must be ASCII digits with at most one leading sign and must fit in int64. Floats truncate
// toward zero and saturate at the int64 ends, with NaN giving 0. A date-time gives floor seconds,
// so half a second before 1970 gives -1. A list gives its element count, so three_elements gives
// 3.
TEST(ValueConversion, ToInt) {
  const ValueOwned three_elements = ValueOwned::List{"a", 1, ValueOwned::List{}};
  struct Case {
    ValueOwned value;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {"5", 5},
      {"+5", 5},
      {"-5", -5},
      {"007", 7},
      {"9223372036854775807", i64_max},
      {"-9223372036854775808", i64_min},
      {"9223372036854775808", std::nullopt},
      {"+9223372036854775808", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5.0", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {"++5", std::nullopt},
      {"--5", std::nullopt},
      {"1_000", std::nullopt},
      {"0x10", std::nullopt},
      {"\u0665", std::nullopt},  // an Arabic-Indic digit is no ASCII digit
      {std::int64_t{-42}, -42},
      {3.7, 3},
      {-3.7, -3},
      {-0.0, 0},
      {nan, 0},
      {9223372036854775808.0, i64_max},
      {1e300, i64_max},
      {inf, i64_max},
      {-9223372036854775808.0, i64_min},
      {-inf, i64_min},
      {utc("1970-01-01T00:00:01Z"), 1},
      {utc("1969-12-31T23:59:59.5Z"), -1},  // the floor, also before 1970
      {utc("0001-01-01T00:00:00Z"), -62135596800},
      {three_elements, 3},
      {ValueOwned::List{}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_int(c.value.view()), c.expected) << to_json(c.value).dump();
  }
}

// Floats are written in plain decimal with no exponent, and 1.0 is written as "1". NaN, inf and -0
// have fixed spellings. Date-times print in UTC with +00:00, fractions in groups of three digits
// (.5 as .500), and signed years outside 0 to 9999. Lists flatten nested lists and join with
// commas, so two empty strings give ",".
TEST(ValueConversion, ToText) {
  const ValueOwned nested = ValueOwned::List{"a", ValueOwned::List{"b", "c"}};
  struct Case {
    ValueOwned value;
    std::string expected;
  };
  const Case cases[] = {
      {"caf\u00e9", "caf\u00e9"},
      {std::int64_t{0}, "0"},
      {std::int64_t{-42}, "-42"},
      {i64_min, "-9223372036854775808"},
      {1.0, "1"},
      {0.1, "0.1"},
      {2.5, "2.5"},
      {-2.5, "-2.5"},
      {1e20, "100000000000000000000"},
      {1e-7, "0.0000001"},
      {123456789.125, "123456789.125"},
      {0.30000000000000004, "0.30000000000000004"},
      {nan, "NaN"},
      {inf, "inf"},
      {-inf, "-inf"},
      {-0.0, "-0"},
      {0.0, "0"},
      {utc("2024-05-01T10:00:00Z"), "2024-05-01T10:00:00+00:00"},
      {utc("2024-05-01T12:00:00+02:00"), "2024-05-01T10:00:00+00:00"},
      {utc("2024-05-01T10:00:00.5Z"), "2024-05-01T10:00:00.500+00:00"},
      {utc("2024-05-01T10:00:00.000001Z"), "2024-05-01T10:00:00.000001+00:00"},
      {utc("2024-05-01T10:00:00.123456789Z"), "2024-05-01T10:00:00.123456789+00:00"},
      {utc("+10000-01-01T00:00:00Z"), "+10000-01-01T00:00:00+00:00"},
      {utc("-0001-12-31T23:59:59Z"), "-0001-12-31T23:59:59+00:00"},
      {nested, "a,b,c"},
      {ValueOwned::List{}, ""},
      {ValueOwned::List{"", ""}, ","},
      {ValueOwned::List{std::int64_t{1}, 2.5, -0.0, utc("1970-01-01T00:00:00Z")}, "1,2.5,-0,1970-01-01T00:00:00+00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_text(c.value.view()), c.expected) << c.expected;

  // The extremes keep every digit.
  const std::string smallest = to_text(Value(5e-324));
  EXPECT_EQ(smallest, "0." + std::string(323, '0') + "5");
  const std::string largest = to_text(Value(1.7976931348623157e308));
  // 309 characters: every integer digit of the largest finite double, with no point and no
  // exponent.
  EXPECT_EQ(largest.size(), 309u);
  EXPECT_TRUE(largest.starts_with("17976931348623157")) << largest;
}

// Numbers are seconds truncated toward zero, so -1.9 gives -1 second, and NaN gives 0. Values
// outside the DateTime range fail. Text needs a date, a time and an offset. T, Z and UTC match in
// any case, and a space may replace T. Impossible dates and all lists fail.
TEST(ValueConversion, ToDateTime) {
  struct Case {
    ValueOwned value;
    std::optional<util::DateTime> expected;
  };
  const Case cases[] = {
      {utc("2024-05-01T10:00:00.25Z"), utc("2024-05-01T10:00:00.25Z")},
      {std::int64_t{0}, utc("1970-01-01T00:00:00Z")},
      {std::int64_t{-1}, utc("1969-12-31T23:59:59Z")},
      {i64_max, std::nullopt},
      {i64_min, std::nullopt},
      {1.9, utc("1970-01-01T00:00:01Z")},
      {-1.9, utc("1969-12-31T23:59:59Z")},
      {nan, utc("1970-01-01T00:00:00Z")},
      {1e300, std::nullopt},
      {"2024-05-01T12:00:00+02:00", utc("2024-05-01T10:00:00Z")},
      {"2024-05-01t10:00:00z", utc("2024-05-01T10:00:00Z")},
      {"2024-05-01 10:00:00.5 UTC", utc("2024-05-01T10:00:00.5Z")},
      {"2024-05-01T10:00:00 uTc", utc("2024-05-01T10:00:00Z")},
      {"2024-05-01T01:00:00-09:30", utc("2024-05-01T10:30:00Z")},
      {"2024-05-01T10:00:00", std::nullopt},  // no offset
      {"2024-05-01", std::nullopt},
      {"2024-02-30T10:00:00Z", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
      {ValueOwned::List{}, std::nullopt},
      {ValueOwned::List{"2024-05-01T10:00:00Z"}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_date_time(c.value.view()), c.expected) << to_json(c.value).dump();
  }
}

// Accepts an optional sign, digits with a point on either side or none, an optional exponent, and
// inf or Infinity in any case. Overflow gives infinity and underflow gives zero. Sign bits are
// compared as well, so "-0" must give -0.0.
TEST(ValueConversion, FloatText) {
  struct Case {
    std::string_view text;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"1.5", 1.5},
      {"+1.5", 1.5},
      {"-1.5", -1.5},
      {".5", 0.5},
      {"5.", 5.0},
      {"5", 5.0},
      {"1e3", 1000.0},
      {"1E-3", 0.001},
      {"-1e+2", -100.0},
      {"inf", inf},
      {"-Infinity", -inf},
      {"+INF", inf},
      {"1e999", inf},
      {"-1e999", -inf},
      {"1e-999", 0.0},
      {"-0", -0.0},
      {"", std::nullopt},
      {"+", std::nullopt},
      {".", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"0x1p3", std::nullopt},
      {"nan(1)", std::nullopt},
      {"infinit", std::nullopt},
      {"1,5", std::nullopt},
      {"e5", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = parse_float_text(c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(*got, *c.expected) << c.text;
      EXPECT_EQ(std::signbit(*got), std::signbit(*c.expected)) << c.text;
    }
  }
  // NaN never equals itself, so these texts are checked with isnan outside the table.
  for (const std::string_view text : {"nan", "NaN", "-nan", "+NAN"}) {
    const auto got = parse_float_text(text);
    ASSERT_TRUE(got) << text;
    EXPECT_TRUE(std::isnan(*got)) << text;
  }
}

// The view's string shares the owned string's bytes, and each element reads back through its
// kind's accessor, the nested list included.
TEST(ValueView, MirrorsTheOwnedValue) {
  const ValueOwned owned =
      ValueOwned::List{"a", std::int64_t{1}, 2.5, utc("2024-01-01T00:00:00Z"), ValueOwned::List{"b"}};
  const Value view = owned.view();
  ASSERT_EQ(view.kind(), Kind::list);
  const Value::List& items = view.as_list();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].as_string().data(), owned.as_list()[0].as_string().data());  // no copy
  EXPECT_EQ(items[1].as_int(), 1);
  EXPECT_EQ(items[2].as_float(), 2.5);
  EXPECT_EQ(items[3].as_date_time(), utc("2024-01-01T00:00:00Z"));
  EXPECT_EQ(items[4], Value(Value::List{"b"}));
}

}  // namespace
}  // namespace vantory::filter::value
