#include "vantory/util/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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

// UTF-8 as its definition reads, bit by bit: the length its lead byte
// announces, continuation bytes after it, and the shortest form of a scalar
// value. The value and length of the character `bytes` start with; none
// when they start none.
std::optional<std::pair<char32_t, std::size_t>> utf8_by_definition(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t n = 0;
  char32_t c = 0;
  if ((lead & 0x80) == 0) {
    n = 1, c = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    n = 2, c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    n = 3, c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    n = 4, c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (bytes.size() < n) return std::nullopt;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  std::string shortest;
  append_utf8(shortest, c);
  if (shortest.size() != n) return std::nullopt;
  return std::pair{c, n};
}

TEST(Text, ReadsACharacterExactlyWhereUtf8HasOne) {
  // The bytes the reading looks at: every string of one or two bytes; after
  // a lead of three or four, every second byte with a third and fourth of
  // each kind (ASCII, the ends of the continuation bytes, a lead, 0xFF).
  std::vector<std::string> strings;
  for (int a = 0; a < 256; ++a) {
    strings.push_back({static_cast<char>(a)});
    for (int b = 0; b < 256; ++b) strings.push_back({static_cast<char>(a), static_cast<char>(b)});
  }
  const std::vector<char> kinds{'\x7f', '\x80', '\xbf', '\xc0', '\xff'};
  for (int lead = 0xE0; lead < 0xF8; ++lead) {
    for (int b = 0; b < 256; ++b) {
      for (const char c : kinds) {
        strings.push_back({static_cast<char>(lead), static_cast<char>(b), c});
        for (const char d : kinds) strings.push_back({static_cast<char>(lead), static_cast<char>(b), c, d});
      }
    }
  }
  for (const std::string& bytes : strings) {
    const auto expected = utf8_by_definition(bytes);
    std::size_t pos = 0;
    const char32_t c = decode_utf8(bytes, pos);
    const auto want = expected ? std::tuple{expected->second, expected->first, expected->second}
                               : std::tuple{std::size_t{0}, U'\uFFFD', std::size_t{1}};
    EXPECT_EQ(std::tuple(utf8_sequence_length(bytes, 0), c, pos), want) << ::testing::PrintToString(bytes);
  }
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
