// Text written straight from records equals the dump of their tree form,
// every string literal any writer writes is valid UTF-8, and a text buffer
// holds its text whole however it splits it into blocks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vantory/util/json/mapping.h"
#include "vantory/util/json/write_text.h"

namespace vantory::util::json::write_text_test {
namespace {

// json_fields pairs each key with a member pointer. count and file name a codec that decides how
// that member is written.
struct Place {
  std::string name;
  std::optional<std::string> note;
  std::uint64_t count = 0;
  std::filesystem::path file;
  static constexpr std::string_view json_name = "Place";
  static constexpr auto json_fields() {
    return std::tuple{field("name", &Place::name), field("note", &Place::note),
                      field("count", &Place::count, UsizeCodec{}), field("file", &Place::file, PathCodec{})};
  }
};

struct Reason {
  std::string value;
  std::int64_t offset;
  std::vector<Place> places;
  // Reason names its keys with a plain array instead of a field table, so both writers must handle
  // this form as well as Place's.
  static constexpr std::array json_keys{"value", "offset", "places"};
};

enum class Level { low, high_ish };
constexpr std::array<std::string_view, 2> level_names{"low", "high_ish"};
// One name per Level enumerator, in enumerator order, found through the Tag<Level> overload;
// Level::high_ish is written as "high_ish".
constexpr std::span<const std::string_view> json_variant_names(Tag<Level>) { return level_names; }

// The two variant alternatives each carry a static tag. Gone has no data, and Broken carries a
// Reason.
struct Gone {
  static constexpr std::string_view tag = "gone";
};
struct Broken {
  static constexpr std::string_view tag = "broken";
  Reason details;
};
using Failure = std::variant<Gone, Broken>;

// A type with only a tree form of its own.
struct Pair {
  int a, b;
};
// Pair has no field table, only this tree form as a two-element array, so write_text has to go
// through it as well.
Value to_json(const Pair& p) {
  Value out = Value::array();
  out.push_back(Value(p.a));
  out.push_back(Value(p.b));
  return out;
}

template <class T>
std::string text_of(const T& x) {
  TextBuffer out;
  const WrittenText written = write_text(out, x);
  // A failure becomes "failed: " plus its message, so a failing case only matches the same failure
  // from dump_of.
  if (!written) return "failed: " + written.error().message;
  return std::move(out).str();
}

template <class T>
std::string dump_of(const T& x) {
  // Builds the tree with write and dumps it; this is the reference each text_of case is held
  // against.
  const Written written = write(x);
  if (!written) return "failed: " + written.error().message;
  return written->dump();
}

TEST(JsonWriteText, EqualsTheDumpOfTheTreeForm) {
  // The NUL is appended on its own because the const char* constructor would stop at it.
  const std::string escapes = std::string("q\"b\\s/\b\f\n\r\t") + '\0' + "\x01\x1f\x7f end";
  const std::string unicode = "\u00e4\u65e5\u672c\U0001F600 \xe2\x80\xa8";
  const Reason reason{escapes, -42, {{unicode, std::nullopt, 0, "/tmp/a b.csv"}, {"", "note", 7, ""}}};
  // Bools, integer bounds, floats with NaN and infinity, escapes, non-ASCII, empty containers,
  // nullopt, maps of enums, records, variants, Pair and a raw Value are each written both ways.
  const std::vector<std::pair<std::string, std::string>> cases{
      {text_of(true), dump_of(true)},
      {text_of(std::numeric_limits<std::uint64_t>::max()), dump_of(std::numeric_limits<std::uint64_t>::max())},
      {text_of(std::numeric_limits<std::int64_t>::min()), dump_of(std::numeric_limits<std::int64_t>::min())},
      {text_of(std::int8_t{-1}), dump_of(std::int8_t{-1})},
      {text_of(std::vector<double>{1.0, 0.1, 1e20, -0.0, 1e-7, std::nan(""), INFINITY, 123456789.125}),
       dump_of(std::vector<double>{1.0, 0.1, 1e20, -0.0, 1e-7, std::nan(""), INFINITY, 123456789.125})},
      {text_of(escapes), dump_of(escapes)},
      {text_of(unicode), dump_of(unicode)},
      {text_of(std::vector<std::string>{}), dump_of(std::vector<std::string>{})},
      {text_of(std::optional<int>{}), dump_of(std::optional<int>{})},
      {text_of(std::map<std::string, Level>{{"b\n", Level::high_ish}, {"a", Level::low}}),
       dump_of(std::map<std::string, Level>{{"b\n", Level::high_ish}, {"a", Level::low}})},
      {text_of(std::map<std::string, int>{}), dump_of(std::map<std::string, int>{})},
      {text_of(reason), dump_of(reason)},
      {text_of(std::vector<Failure>{Gone{}, Broken{reason}}), dump_of(std::vector<Failure>{Gone{}, Broken{reason}})},
      {text_of(Pair{3, -4}), dump_of(Pair{3, -4})},
      {text_of(Value(Value::array())), dump_of(Value(Value::array()))},
  };
  for (const auto& [text, dump] : cases) EXPECT_EQ(text, dump);
  EXPECT_EQ(text_of(escapes), R"("q\"b\\s/\b\f\n\r\t\u0000\u0001\u001f)"
                              "\x7f"
                              R"( end")");
  // Escapes after runs of plain bytes, beside bytes of 0x80 and above.
  std::string umlauts;
  for (int i = 0; i < 8; ++i) umlauts += "\u00e4";
  const std::string runs = std::string(13, 'x') + "\"" + umlauts + "\\" + std::string(8, 'y') + "\x1f";
  EXPECT_EQ(text_of(runs), "\"" + std::string(13, 'x') + "\\\"" + umlauts + "\\\\" + std::string(8, 'y') + "\\u001f\"");
}

// The text as a buffer of up to three blocks, cut at `first` and `second`.
TextBuffer text_in_blocks(std::string_view text, std::size_t first, std::size_t second) {
  TextBuffer out;
  // first may equal second, or sit at 0 or at the end, so blocks can be empty. substr(second) is
  // empty when second is the size.
  for (const std::string_view piece :
       {text.substr(0, first), text.substr(first, second - first), text.substr(second)}) {
    TextBuffer block(piece);
    // Each piece is appended as a buffer of its own.
    out.append(std::move(block));
  }
  return out;
}

// Each invalid byte becomes its own U+FFFD of three bytes. The overlong "\xc0\xaf" gives two, the
// cut-short "\xe2\x82" gives two, and the four-byte form above U+10FFFF gives four. Every writer
// and the byte count ahead must agree.
TEST(JsonStringLiteral, EveryWriterWritesValidUtf8ReplacingEachByteOfAnInvalidSequence) {
  const std::string r = "\xef\xbf\xbd";  // U+FFFD
  const struct {
    std::string_view name;
    std::string text;
    std::string literal;  // between the quotes
  } cases[] = {
      {"ASCII with escapes", "say \"hi\"\n", R"(say \"hi\"\n)"},
      {"valid multi-byte text", "\u00e4\u65e5\U0001F600 \ufffd \U0010FFFF end",
       "\u00e4\u65e5\U0001F600 \ufffd \U0010FFFF end"},
      {"a lone continuation byte", "a\x80z", "a" + r + "z"},
      {"a sequence cut short at the end", "ab\xe2\x82", "ab" + r + r},
      {"a sequence cut short before ASCII", "\xe2\x82z", r + r + "z"},
      {"overlong forms", "\xc0\xaf/\xe0\x80\xaf", r + r + "/" + r + r + r},
      {"a surrogate", "\xed\xa0\x80", r + r + r},
      {"above U+10FFFF", "\xf4\x90\x80\x80", r + r + r + r},
      {"0xFF 0xFE", "Archiv \xff\xfe", "Archiv " + r + r},
      {"beside runs of eight plain bytes",
       "12345678\xff"
       "abcdefgh\"\xfe",
       "12345678" + r + "abcdefgh\\\"" + r},
      {"beside escapes and valid text", "\x01\xc3\xa4\xc3\t\xf0\x9f\x98", "\\u0001\u00e4" + r + "\\t" + r + r + r},
  };
  for (const auto& c : cases) {
    const std::string literal = "\"" + c.literal + "\"";
    std::string written;
    write_string_literal(written, c.text);
    EXPECT_EQ(written, literal) << c.name;
    TextBuffer buffer;
    write_string_literal(buffer, c.text);
    EXPECT_EQ(buffer.str(), literal) << c.name;
    EXPECT_EQ(text_of(c.text), literal) << c.name;
    EXPECT_EQ(Value(c.text).dump(), literal) << c.name;
    // Counted ahead, as written.
    EXPECT_EQ(string_literal_bytes(c.text), literal.size()) << c.name;
    // Keys, of a tree and of text.
    Value object = Value::object();
    object.add(c.text, Value(1));
    EXPECT_EQ(object.dump(), "{" + literal + ":1}") << c.name;
    EXPECT_EQ(text_of(std::map<std::string, int>{{c.text, 1}}), "{" + literal + ":1}") << c.name;
    // A buffer's text, cut into blocks anywhere: inside a character too,
    // which is read whole all the same, over three blocks as well.
    for (std::size_t first = 0; first <= c.text.size(); ++first) {
      for (std::size_t second = first; second <= c.text.size(); ++second) {
        TextBuffer out;
        // A multi-byte character split over blocks must be read as one character, not replaced
        // byte by byte.
        write_string_literal(out, text_in_blocks(c.text, first, second));
        EXPECT_EQ(out.str(), literal) << c.name << ", cut at " << first << " and " << second;
      }
    }
  }
}

TEST(JsonWriteText, APathThatIsNoUtf8FailsAsItsTreeFormDoes) {
  const Place bad{"x", std::nullopt, 0, "/tmp/\xff.csv"};
  // The first element, a default Place, writes fine, so the failure comes mid-array and must
  // discard all text, as the tree form does.
  EXPECT_EQ(text_of(std::vector<Place>{{}, bad}), "failed: path contains invalid UTF-8 characters");
  EXPECT_EQ(text_of(std::vector<Place>{{}, bad}), dump_of(std::vector<Place>{{}, bad}));
}

TEST(TextBuffer, HoldsItsTextWholeAcrossBlocks) {
  // Pieces of every size, some larger than a block, appended in turn.
  std::string expected;
  TextBuffer out;
  // Every seventh piece is (i·7919) mod 3 MiB bytes, so some exceed a block, and the others are
  // i%100 bytes. Pieces of size 0 go through append, and only one-byte pieces through push_back.
  for (std::size_t i = 0; expected.size() < (std::size_t{6} << 20); ++i) {
    const std::string piece(i % 7 == 0 ? (i * 7919) % (std::size_t{3} << 20) : i % 100,
                            static_cast<char>('a' + i % 26));
    expected += piece;
    if (piece.size() == 1) {
      out.push_back(piece[0]);
    } else {
      out.append(piece);
    }
  }
  // Three or more blocks show that the text really was split.
  ASSERT_GT(out.blocks().size(), 2u);
  EXPECT_EQ(out.size(), expected.size());
  // Equality compares text, not layout: many blocks against one string.
  EXPECT_TRUE(out == TextBuffer(expected));
  EXPECT_TRUE(out.str() == expected);

  TextBuffer joined(std::string("head:"));
  joined.append(std::move(out));
  // NOLINTNEXTLINE(bugprone-use-after-move): a buffer taken over is left empty, as documented.
  EXPECT_TRUE(out.empty());
  joined.push_back('!');
  std::string text = "{";
  // move_to appends after the "{" already in text rather than replacing it.
  std::move(joined).move_to(text);
  EXPECT_TRUE(text == "{head:" + expected + "!");
  // NOLINTNEXTLINE(bugprone-use-after-move): a buffer moved to a string is left empty, as documented.
  EXPECT_TRUE(joined.empty());
  // Equal-sized buffers that differ in one byte compare unequal.
  EXPECT_FALSE(TextBuffer(std::string("ab")) == TextBuffer(std::string("ac")));
}

}  // namespace
}  // namespace vantory::util::json::write_text_test
