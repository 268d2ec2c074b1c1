/*
 * Table-driven checks of Operator::test on one item at a time, grouped by the item's kind. Each
 * row pairs an owned item, an operator and the expected three-valued result. run views the item,
 * tests it and, on a mismatch, prints both sides as JSON. The rows show that the operand is
 * converted toward the item's kind. So the same two values can compare differently with the sides
 * swapped, as the last test shows for partial_order.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "operators/collection.h"
#include "operators/order.h"
#include "test_support.h"
#include "vantory/filter/operators/operator.h"

namespace vantory::filter::operators {
namespace {

using testing::utc;
using value::Value;
using value::ValueOwned;
using List = ValueOwned::List;

// Quiet NaN gives U against a float item, but the tables expect it to convert to 0 for an integer
// item.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// One letter each keeps the rows of the tables below readable.
// NOLINTBEGIN(readability-identifier-naming)
constexpr auto T = TestResult::true_;
constexpr auto F = TestResult::false_;
// U marks a comparison that could not be made, mostly because the operand failed to convert to the
// item's kind.
constexpr auto U = TestResult::undetermined;
// NOLINTEND(readability-identifier-naming)

struct Case {
  ValueOwned item;  // viewed for the test, as a field would
  Operator op;
  TestResult expected;
};

// EXPECT_EQ lets every row run even after one fails. The view points into c.item, so it is only
// used while c is alive.
void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Value item = c.item.view();
    EXPECT_EQ(c.op.test(item), c.expected) << value::to_json(c.item).dump() << " " << to_json(c.op).dump();
  }
}

// Against text, the operand becomes text. A number becomes its digits, so "10" is below the text
// "9". A list is joined by commas, and a date-time becomes UTC RFC 3339 text. That is why the
// +02:00 instant equals the item as a date-time but not as a string.
TEST(Operator, StringItems) {
  run({
      {"abc", Operator::equals("abc"), T},
      {"ab", Operator::equals("abc"), F},
      {"ab", Operator::less_than("abc"), T},
      {"abc", Operator::greater_than("ab"), T},
      {"abc", Operator::greater_than("abc"), F},
      {"\u00e9", Operator::greater_than("z"), T},  // bytes compare unsigned
      {"10", Operator::less_than(9), T},           // against the text "9"
      {"1.5", Operator::equals(1.5), T},
      {"a,b", Operator::equals(List{"a", "b"}), T},
      {"2024-05-01T10:00:00+00:00", Operator::equals(utc("2024-05-01T12:00:00+02:00")), T},
      {"2024-05-01T10:00:00+00:00", Operator::equals("2024-05-01T12:00:00+02:00"), F},
      {"abc", Operator::starts_with("ab"), T},
      {"abc", Operator::starts_with("bc"), F},
      {"ab", Operator::starts_with("abc"), F},
      {"abc", Operator::ends_with("bc"), T},
      {"abc", Operator::ends_with(""), T},
      {"abc", Operator::contains("b"), T},
      {"abc", Operator::contains("x"), F},
      {"abc", Operator::contains(""), T},
      {"", Operator::contains(""), T},
      {"x1,2y", Operator::contains(List{1, 2}), T},
  });
}

// Against an integer, the operand becomes an integer. Text is accepted only as bare signed digits,
// and a float is truncated, with NaN giving 0. A list gives its length and a date-time gives whole
// seconds, so 5.9 s gives 5. The text operators use the item's digits.
TEST(Operator, IntItems) {
  run({
      {5, Operator::equals(5), T},
      {5, Operator::greater_than(4), T},
      {5, Operator::less_than(4), F},
      {5, Operator::equals("+5"), T},
      {5, Operator::equals(" 5"), U},
      {5, Operator::equals("5.0"), U},
      {5, Operator::greater_than("x"), U},
      {5, Operator::less_than("x"), U},
      {3, Operator::equals(3.7), T},  // the operand is truncated
      {0, Operator::equals(nan), T},  // NaN converts to 0
      {3, Operator::equals(List{"a", "b", "c"}), T},
      {5, Operator::equals(utc("1970-01-01T00:00:05.9Z")), T},
      {-5, Operator::starts_with("-"), T},
      {123, Operator::contains(2), T},
      {123, Operator::ends_with("3"), T},
  });
}

// Against a float, nothing is truncated. Text goes through the float parser, which accepts "inf"
// and "-1e999", but a NaN on either side gives U. A list counts as its length, so List{1, 2} is 2.
// -0.0 equals 0.0 yet is written as "-0".
TEST(Operator, FloatItems) {
  run({
      {3.7, Operator::greater_than(3), T},  // not truncated on the item side
      {2.5, Operator::equals(2.5), T},
      {2.5, Operator::equals("2.5"), T},
      {2.5, Operator::less_than("inf"), T},
      {2.5, Operator::greater_than("-1e999"), T},
      {2.5, Operator::equals("x"), U},
      {2.5, Operator::equals("nan"), U},
      {2.5, Operator::greater_than("nan"), U},
      {2.5, Operator::less_than("nan"), U},
      {nan, Operator::equals(nan), U},
      {nan, Operator::equals(0), U},
      {-0.0, Operator::equals(0.0), T},
      {2.5, Operator::greater_than(List{1, 2}), T},  // the list's length
      {5.0, Operator::equals(utc("1970-01-01T00:00:05Z")), T},
      {1.0, Operator::equals("1"), T},
      {1.0, Operator::starts_with("1."), F},  // the text of 1.0 is 1
      {-0.0, Operator::starts_with("-"), T},
      {0.1, Operator::contains("0.1"), T},
  });
}

// The text operators see the item as +00:00 text, never Z. A number is taken as truncated seconds:
// may_seconds + 0.9 equals may but not half_past, which is half a second later. Operands outside
// the date-time range, and an empty list, give U.
TEST(Operator, DateTimeItems) {
  const ValueOwned may = utc("2024-05-01T10:00:00Z");
  const ValueOwned half_past = utc("2024-05-01T10:00:00.5Z");
  // The same instant as may, in whole seconds since 1970, for use as a numeric operand.
  const std::int64_t may_seconds = utc("2024-05-01T10:00:00Z").unix_seconds();
  run({
      {may, Operator::starts_with("2024-05"), T},
      {may, Operator::ends_with("+00:00"), T},
      {may, Operator::ends_with("Z"), F},
      {may, Operator::contains("T10:00"), T},
      {may, Operator::equals("2024-05-01T12:00:00+02:00"), T},
      {may, Operator::equals(may), T},
      {may, Operator::less_than("2024-05-01 10:00:01 utc"), T},
      {utc("1970-01-01T00:00:00Z"), Operator::equals(0), T},
      {utc("1970-01-01T00:00:01Z"), Operator::equals(0), F},
      {may, Operator::equals("yesterday"), U},
      {may, Operator::greater_than("yesterday"), U},
      {may, Operator::less_than("yesterday"), U},
      {half_past, Operator::greater_than(may_seconds), T},
      {half_past, Operator::equals(static_cast<double>(may_seconds) + 0.9), F},
      {may, Operator::equals(static_cast<double>(may_seconds) + 0.9), T},
      {may, Operator::greater_than(std::numeric_limits<std::int64_t>::max()), U},
      {may, Operator::equals(List{}), U},
  });
}

// contains matches one whole element, never a sub-list. starts_with and ends_with compare a text
// operand with the comma-joined text, and a list operand as a prefix or suffix of elements. The
// order operators need a list operand and compare element by element, with a shorter prefix
// sorting first.
TEST(Operator, ListItems) {
  const ValueOwned ab = List{"a", "b"};
  const ValueOwned abc = List{"a", "b", "c"};
  run({
      {ab, Operator::contains("a"), T},
      {ab, Operator::contains("a,b"), F},
      {ab, Operator::contains(List{"a", "b"}), F},  // never a sub-sequence search
      {List{"a,b"}, Operator::contains(List{"a", "b"}), T},
      {List{1, 2}, Operator::contains("2"), T},
      {List{}, Operator::contains(""), F},
      {List{}, Operator::contains(List{}), F},
      {ab, Operator::starts_with("a,"), T},
      {ab, Operator::ends_with(",b"), T},
      {ab, Operator::equals("a"), U},
      {ab, Operator::greater_than("a"), U},
      {ab, Operator::equals(List{"a", "b"}), T},
      {ab, Operator::less_than(List{"a", "b", "c"}), T},
      {ab, Operator::greater_than(List{"a"}), T},
      {ab, Operator::greater_than(List{"a", "a", "z"}), T},
      {List{}, Operator::equals(List{}), T},
      {List{ValueOwned(List{"a"})}, Operator::equals(List{ValueOwned(List{"a"})}), T},
      {abc, Operator::starts_with(List{"a", "b"}), T},
      {abc, Operator::starts_with(List{}), T},
      {abc, Operator::starts_with(List{"b"}), F},
      {abc, Operator::ends_with(List{"b", "c"}), T},
      {abc, Operator::ends_with(List{"a", "b", "c", "d"}), F},
      {abc, Operator::ends_with(List{"a", "c"}), F},
      // An element pair that cannot be compared: undetermined for the order
      // operators, but only "not equal" for the collection ones.
      {List{utc("2024-05-01T10:00:00Z"), "x"}, Operator::equals(List{"yesterday", "y"}), U},
      {List{utc("2024-05-01T10:00:00Z"), "x"}, Operator::less_than(List{"yesterday", "y"}), U},
      {List{utc("2024-05-01T10:00:00Z")}, Operator::starts_with(List{"yesterday"}), F},
      {List{utc("2024-05-01T10:00:00Z")}, Operator::ends_with(List{"yesterday"}), F},
      {List{nan}, Operator::contains(nan), F},
  });
}

// The right value is converted to the left one's kind. So 3.7 truncates to 3 when compared with 3,
// and the empty list becomes "" when compared with text. Text, however, cannot become a list.
TEST(Order, IsNotSymmetric) {
  EXPECT_EQ(partial_order(Value(3), Value(3.7)), Ordering::equal);
  EXPECT_EQ(partial_order(Value(3.7), Value(3)), Ordering::greater);
  EXPECT_EQ(partial_order(Value("10"), Value(9)), Ordering::less);
  EXPECT_EQ(partial_order(Value(10), Value("9")), Ordering::greater);
  EXPECT_EQ(partial_order(Value(Value::List{}), Value("")), Ordering::undetermined);
  EXPECT_EQ(partial_order(Value(""), Value(Value::List{})), Ordering::equal);
}

}  // namespace
}  // namespace vantory::filter::operators
