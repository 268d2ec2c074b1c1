// Whatever the writer writes reads back identically: rule lists generated
// from a fixed seed, with every kind of value in every corner.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"
#include "vantory/filter/rule/filter_rule.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/text.h"

namespace vantory::filter {
namespace {

namespace json = util::json;
using operators::Operator;
using operators::OperatorKind;
using rule::Action;
using testing::Field;
using value::ValueOwned;
using P = rule::Predicate<Field>;
using Rule = rule::FilterRule<Field>;

// Draws rule lists from one mt19937_64 seeded in the constructor, so a fixed seed yields the same
// lists on every run and a failure repeats. Each call to rules() continues the same random stream.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  std::vector<Rule> rules() {
    // below(6) gives 0 to 5 rules, so the empty list is covered.
    std::vector<Rule> out(below(6));
    for (Rule& r : out) {
      r.predicate = predicate(1 + below(5));
      // below(2) casts 0 or 1 to ActionKind. below(256) covers every uint8 priority, 0 and 255
      // included.
      r.action = Action{static_cast<rule::ActionKind>(below(2)), static_cast<std::uint8_t>(below(256))};
    }
    return out;
  }

 private:
  // Uniform in [0, n - 1]. n must be at least 1, since n - 1 would otherwise wrap around.
  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  // depth bounds the levels of the subtree, and at 1 only a condition is possible. Otherwise each
  // of the four shapes is equally likely. Condition operands are values with up to three levels of
  // nested lists.
  P predicate(std::size_t depth) {
    const std::size_t kind = depth <= 1 ? 0 : below(4);
    switch (kind) {
      // below(6) casts 0 to 5 to OperatorKind.
      case 0: return P::condition(field(), Operator{static_cast<OperatorKind>(below(6)), value(3)});
      case 1: return P::all_of(children(depth));
      case 2: return P::any_of(children(depth));
      default: return P::negation(predicate(depth - 1));
    }
  }

  // Draws 0 to 3 children, each one level shallower, so empty all_of and any_of nodes occur.
  std::vector<P> children(std::size_t depth) {
    std::vector<P> out;
    const std::size_t n = below(4);
    for (std::size_t i = 0; i < n; ++i) out.push_back(predicate(depth - 1));
    return out;
  }

  // Draws any of the two sources and four names. Whether a field yields a value plays no part in a
  // round trip.
  Field field() { return {static_cast<testing::Source>(below(2)), static_cast<testing::Name>(below(4))}; }

  // At depth 0 only scalars are drawn, so lists nest at most depth levels. Each list has 0 to 3
  // elements.
  ValueOwned value(std::size_t depth) {
    switch (depth == 0 ? below(4) : below(5)) {
      case 0: return text();
      case 1: return integer();
      case 2: return floating();
      case 3: return date_time();
      default: {
        ValueOwned::List list;
        const std::size_t n = below(4);
        for (std::size_t i = 0; i < n; ++i) list.push_back(value(depth - 1));
        return list;
      }
    }
  }

  std::string text() {
    // Quotes, escapes, control characters and text beyond ASCII.
    static constexpr char32_t alphabet[] = {U'a',  U'Z',    U'0',    U' ',      U'"',      U'\\',        U'/',
                                            U'\n', U'\x01', U'\x7f', U'\u00e9', U'\u20ac', U'\U0001F600'};
    std::string out;
    const std::size_t n = below(8);
    // Each code point is appended UTF-8 encoded, one to four bytes, and the text has 0 to 7 of
    // them.
    for (std::size_t i = 0; i < n; ++i) util::append_utf8(out, alphabet[below(std::size(alphabet))]);
    return out;
  }

  std::int64_t integer() {
    static constexpr std::int64_t corners[] = {0, -1, 1, std::numeric_limits<std::int64_t>::min(),
                                               std::numeric_limits<std::int64_t>::max()};
    // One draw in three picks a corner. The rest take the raw 64-bit output, so any int64 can
    // occur.
    if (below(3) == 0) return corners[below(std::size(corners))];
    return static_cast<std::int64_t>(rng_());
  }

  double floating() {
    static constexpr double corners[] = {0.0,
                                         -0.0,
                                         1.0,
                                         0.1,
                                         -2.5,
                                         1e20,
                                         1e-7,
                                         5e-324,
                                         -5e-324,
                                         2.2250738585072014e-308,
                                         1.7976931348623157e308,
                                         -1.7976931348623157e308,
                                         9007199254740993.0};
    if (below(3) == 0) return corners[below(std::size(corners))];
    while (true) {  // any finite bit pattern, subnormals included
      // Reinterprets random bits as a double. Infinities and NaNs are drawn again, since they are
      // not finite.
      const double d = std::bit_cast<double>(static_cast<std::uint64_t>(rng_()));
      if (std::isfinite(d)) return d;
    }
  }

  util::DateTime date_time() {
    static const util::DateTime corners[] = {util::DateTime::min(),
                                             util::DateTime::max(),
                                             testing::utc("1969-12-31T23:59:59.999999999Z"),
                                             testing::utc("0000-01-01T00:00:00Z"),
                                             testing::utc("-0001-12-31T23:59:59.5Z"),
                                             testing::utc("9999-12-31T23:59:59Z"),
                                             testing::utc("+10000-01-01T00:00:00.000001Z")};
    // Other instants are whole seconds, uniform between DateTime::min and max. They then get a
    // fraction of one of four precisions, so every fraction length is written.
    if (below(3) == 0) return corners[below(std::size(corners))];
    const std::int64_t lo = util::DateTime::min().unix_seconds();
    const std::int64_t hi = util::DateTime::max().unix_seconds();
    const auto seconds = std::uniform_int_distribution<std::int64_t>(lo, hi)(rng_);
    std::uint32_t nanos = 0;
    switch (below(4)) {  // whole seconds, milli-, micro- and nanosecond fractions
      case 1: nanos = static_cast<std::uint32_t>(below(1000)) * 1'000'000; break;
      case 2: nanos = static_cast<std::uint32_t>(below(1'000'000)) * 1000; break;
      case 3: nanos = static_cast<std::uint32_t>(below(1'000'000'000)); break;
      default: break;
    }
    return util::DateTime::from_unix(seconds, nanos).value();
  }

  std::mt19937_64 rng_;
};

// Runs 300 rounds from one fixed seed. Each list goes to text and back, must compare equal, and
// must then write the same text again. It also goes through the JSON value form without text.
TEST(FilterRuleJson, WhatIsWrittenReadsBack) {
  Generator generate(20240501);
  for (int round = 0; round < 300; ++round) {
    const std::vector<Rule> rules = generate.rules();
    const std::string text = json::to_text(rules).value();

    auto from_text = json::read_text<std::vector<Rule>>(text);
    ASSERT_TRUE(from_text) << from_text.error().to_string() << "\n" << text;
    EXPECT_EQ(*from_text, rules) << text;
    // Equality takes -0.0 for 0.0; the text does not.
    EXPECT_EQ(json::to_text(*from_text).value(), text);

    // The same check without text, through the JSON value that write produces.
    auto from_value = json::read<std::vector<Rule>>(json::write(rules).value());
    ASSERT_TRUE(from_value) << from_value.error().to_string();
    EXPECT_EQ(*from_value, rules);
  }
}

}  // namespace
}  // namespace vantory::filter
