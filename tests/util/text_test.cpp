#include "vantory/util/text.h"

#include <gtest/gtest.h>

namespace vantory::util {
namespace {

TEST(Text, TrimsExactlyTheWhiteSpaceCodePoints) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"  a b  ", "a b"},
      {"\t\n\v\f\r x \r\n", "x"},
      {"\u00a0x\u3000", "x"},  // no-break space, ideographic space
      {"\u2028\u2029\u205f\u202fx\u1680", "x"},
      {"\u0085x", "x"},                    // NEL
      {"\u200bx\u200b", "\u200bx\u200b"},  // zero width space is not White_Space
      {"\ufeffx", "\ufeffx"},              // neither is the byte-order mark
      {"\u180ex", "\u180ex"},              // Mongolian vowel separator left the set
      {"", ""},
      {" \u3000 ", ""},
      {"\xc2", "\xc2"},      // a broken sequence is kept as it is
      {"x \xa0", "x \xa0"},  // a lone continuation byte is no NBSP
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_unicode_white_space(c.in), c.out) << c.in;
  }
  EXPECT_EQ(trim_start_unicode_white_space(" a "), "a ");
  EXPECT_EQ(trim_end_unicode_white_space(" a "), " a");
}

TEST(Text, ValidatesUtf8Strictly) {
  struct Case {
    std::string in;
    bool valid;
  };
  const Case cases[] = {
      {"plain", true},
      {"\u00e4\u20ac\U0001F600", true},
      {"\xc0\xaf", false},          // overlong slash
      {"\xe0\x80\xaf", false},      // overlong
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xe2\x82", false},          // truncated
      {"\x80", false},
      {std::string("a\0b", 3), true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.in), c.valid) << c.in;
}

TEST(Text, ComparesAsciiCaseInsensitively) {
  EXPECT_TRUE(iequals_ascii("UTC", "utc"));
  EXPECT_FALSE(iequals_ascii("\u00c4", "\u00e4"));  // only ASCII folds
  EXPECT_FALSE(iequals_ascii("abc", "ab"));
  EXPECT_EQ(to_lower_ascii("MiXeD \u00c4"), "mixed \u00c4");
}

TEST(Text, AbbreviatesLongValuesOnCodePointBoundaries) {
  EXPECT_EQ(abbreviate("short", 10), "short");
  EXPECT_EQ(abbreviate("\u00e4\u00e4\u00e4\u00e4", 2), "\u00e4\u00e4\u2026");
}

}  // namespace
}  // namespace vantory::util
