/*
 * Tests for the JSON reader and writer. parse turns text into a Value tree, or into an error with
 * a message and a 1-based line and column. It keeps integers that fit in 64 bits apart from
 * floats. dump and format_float write values back compactly, and each test runs a table of cases
 * through them, comparing kinds, decoded values, error text or written text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vantory/util/json/parse.h"

namespace vantory::util::json {
namespace {

// Numbers with no fraction or exponent stay integers while they fit: 0 up to 2^64-1 as unsigned,
// and -1 down to -2^63 as negative. One past either bound reads as floating, and so does "-0",
// since an integer cannot keep its sign.
TEST(JsonParse, KeepsNumberKinds) {
  struct Case {
    std::string text;
    Kind kind;
  };
  const Case cases[] = {
      {"0", Kind::unsigned_integer},
      {"18446744073709551615", Kind::unsigned_integer},
      {"18446744073709551616", Kind::floating},  // beyond u64
      {"-1", Kind::negative_integer},
      {"-9223372036854775808", Kind::negative_integer},
      {"-9223372036854775809", Kind::floating},
      {"-0", Kind::floating},
      {"1.0", Kind::floating},
      {"1e3", Kind::floating},
      {"1E-3", Kind::floating},
      {"1e-999", Kind::floating},  // underflow reads as zero
  };
  for (const auto& c : cases) {
    auto v = parse(c.text);
    // ASSERT_TRUE leaves the test at the first case that fails to parse, so v.error() is only read
    // when there is an error to print.
    ASSERT_TRUE(v) << c.text << ": " << v.error().to_string();
    EXPECT_EQ(v->kind(), c.kind) << c.text;
  }
  EXPECT_EQ(parse("18446744073709551615")->as_unsigned(), 18446744073709551615ull);
  EXPECT_EQ(parse("-9223372036854775808")->as_negative(), INT64_MIN);
  // This is why "-0" must be floating: the float keeps the sign bit that a negative_integer zero
  // would lose.
  EXPECT_TRUE(std::signbit(parse("-0")->as_float()));
  EXPECT_EQ(parse("1e-999")->as_float(), 0.0);
}

TEST(JsonParse, RejectsMalformedTextWithPosition) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 1"},
      {"   ", "EOF while parsing a value at line 1 column 4"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"\n\n  tru", "EOF while parsing a value at line 3 column 6"},
      {"nul1", "expected ident at line 1 column 4"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "invalid number at line 1 column 3"},
      {"-", "invalid number at line 1 column 2"},
      {"1e999", "number out of range at line 1 column 6"},
      {"-1e999", "number out of range at line 1 column 7"},
      {"NaN", "expected value at line 1 column 1"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 8"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"abc", "EOF while parsing a string at line 1 column 5"},
      {"[", "EOF while parsing a list at line 1 column 2"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 7"},
  };
  for (const auto& c : cases) {
    auto v = parse(c.text);
    ASSERT_FALSE(v) << c.text;
    // to_string adds " at line L column C" to the bare message that message() returns.
    EXPECT_EQ(v.error().to_string(), c.error) << c.text;
  }
}

TEST(JsonParse, DecodesStrings) {
  auto v = parse(R"("a\"b\\c\/\b\f\n\r\t\u00e4\ud83d\ude00")");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->as_string(), "a\"b\\c/\b\f\n\r\t\u00e4\U0001F600");
}

TEST(JsonParse, LimitsNesting) {
  // Each `[` adds one level: 128 levels parse, and the 129th fails.
  const std::string ok_depth = std::string(128, '[') + std::string(128, ']');
  EXPECT_TRUE(parse(ok_depth));
  const std::string too_deep = std::string(129, '[') + std::string(129, ']');
  auto r = parse(too_deep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "recursion limit exceeded");
  // Far deeper input fails the same way instead of exhausting the stack.
  EXPECT_FALSE(parse(std::string(1'000'000, '[')));
}

// By default every member is kept in source order, so there are 3 members, and find returns the
// last "a" (3). With last_wins, the later "a" overwrites the value but keeps the first slot, so
// index 0 holds "a" with 3 and the size is 2.
TEST(JsonParse, DuplicateKeysAreKeptOrCollapsed) {
  const std::string text = R"({"a":1,"b":2,"a":3})";
  auto kept = parse(text);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->as_object().size(), 3u);
  EXPECT_EQ(kept->find("a")->as_unsigned(), 3u);  // find answers the last

  auto last = parse(text, {.duplicate_keys = DuplicateKeys::last_wins});
  ASSERT_TRUE(last);
  ASSERT_EQ(last->as_object().size(), 2u);
  EXPECT_EQ(last->as_object()[0].key, "a");
  EXPECT_EQ(last->as_object()[0].value.as_unsigned(), 3u);
}

TEST(JsonParse, RecordsPositions) {
  auto v = parse("{\n  \"k\": [1,\n   true]\n}");
  ASSERT_TRUE(v);
  const Member& m = v->as_object()[0];
  EXPECT_EQ(m.key_position, (Position{2, 3}));
  EXPECT_EQ(m.value.position(), (Position{2, 8}));
  EXPECT_EQ(m.value.as_array()[1].position(), (Position{3, 4}));
}

TEST(JsonWrite, WritesCompactlyInOrder) {
  Value v = Value::object();
  v.add("z", Value(std::uint64_t{18446744073709551615ull}));
  v.add("a", Value(-5));
  Value& list = v.add("list", Value::array());
  list.push_back(Value(1.0));
  list.push_back(Value(0.1));
  list.push_back(Value(1e20));
  list.push_back(Value(-0.0));
  list.push_back(Value(std::nan("")));
  list.push_back(Value(INFINITY));
  v.add("s", Value("q\"\\\n\x01\u00e4"));
  v.add("n", Value());
  EXPECT_EQ(v.dump(), R"({"z":18446744073709551615,"a":-5,"list":[1.0,0.1,1e20,-0.0,null,null],)"
                      R"("s":"q\"\\\n\u0001)"
                      "\u00e4"
                      R"(","n":null})");
}

// The shortest digits that read back, with ".0" added to whole numbers. The cases show plain
// notation up to 1e15 and an exponent from 1e16 on. Below one, 0.00001234 stays plain while 1e-6
// takes an exponent. Exponents carry no `+` and no leading zeros.
TEST(JsonWrite, FloatsInTheShortestFormWithAFractionOrAnExponent) {
  const struct {
    double value;
    std::string_view text;
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {2.0, "2.0"},
      {-2.5, "-2.5"},
      {100000.0, "100000.0"},
      {123456789.125, "123456789.125"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {1e20, "1e20"},
      {-1e20, "-1e20"},
      {0.1, "0.1"},
      {0.0001, "0.0001"},
      {0.00001234, "0.00001234"},
      {1e-6, "1e-6"},
      {1e-7, "1e-7"},
      {1.25e-7, "1.25e-7"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Value(c.value).dump(), c.text);
    // The tree's dump and the free format_float must agree on every case.
    EXPECT_EQ(format_float(c.value), c.text);
  }
}

// The shortest form still parses back to the identical double, even for the smallest subnormal and
// the largest finite value.
TEST(JsonWrite, FloatsReadBackExactly) {
  const double samples[] = {0.1, 1.0 / 3, 2.5, 1e-300, 123456789.125, 5e-324, 1.7976931348623157e308};
  for (const double d : samples) {
    const std::string text = Value(d).dump();
    auto back = parse(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back->as_float(), d) << text;
  }
}

}  // namespace
}  // namespace vantory::util::json
