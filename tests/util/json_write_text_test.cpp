// Text written straight from records equals the dump of their tree form, and
// a text buffer holds its text whole however it splits it into blocks.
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
  static constexpr std::array json_keys{"value", "offset", "places"};
};

enum class Level { low, high_ish };
constexpr std::array<std::string_view, 2> level_names{"low", "high_ish"};
constexpr std::span<const std::string_view> json_variant_names(Tag<Level>) { return level_names; }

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
  if (!written) return "failed: " + written.error().message;
  return std::move(out).str();
}

template <class T>
std::string dump_of(const T& x) {
  const Written written = write(x);
  if (!written) return "failed: " + written.error().message;
  return written->dump();
}

TEST(JsonWriteText, EqualsTheDumpOfTheTreeForm) {
  const std::string escapes = std::string("q\"b\\s/\b\f\n\r\t") + '\0' + "\x01\x1f\x7f end";
  const std::string unicode = "\u00e4\u65e5\u672c\U0001F600 \xe2\x80\xa8";
  const Reason reason{escapes, -42, {{unicode, std::nullopt, 0, "/tmp/a b.csv"}, {"", "note", 7, ""}}};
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
  const std::string runs = std::string(13, 'x') + "\"" + std::string(16, '\xe4') + "\\" + std::string(8, 'y') + "\x1f";
  EXPECT_EQ(text_of(runs), "\"" + std::string(13, 'x') + "\\\"" + std::string(16, '\xe4') + "\\\\" +
                               std::string(8, 'y') + "\\u001f\"");
}

TEST(JsonWriteText, APathThatIsNoUtf8FailsAsItsTreeFormDoes) {
  const Place bad{"x", std::nullopt, 0, "/tmp/\xff.csv"};
  EXPECT_EQ(text_of(std::vector<Place>{{}, bad}), "failed: path contains invalid UTF-8 characters");
  EXPECT_EQ(text_of(std::vector<Place>{{}, bad}), dump_of(std::vector<Place>{{}, bad}));
}

TEST(TextBuffer, HoldsItsTextWholeAcrossBlocks) {
  // Pieces of every size, some larger than a block, appended in turn.
  std::string expected;
  TextBuffer out;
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
  ASSERT_GT(out.blocks().size(), 2u);
  EXPECT_EQ(out.size(), expected.size());
  EXPECT_TRUE(out == TextBuffer(expected));
  EXPECT_TRUE(out.str() == expected);

  TextBuffer joined(std::string("head:"));
  joined.append(std::move(out));
  // NOLINTNEXTLINE(bugprone-use-after-move): a buffer taken over is left empty, as documented.
  EXPECT_TRUE(out.empty());
  joined.push_back('!');
  std::string text = "{";
  std::move(joined).move_to(text);
  EXPECT_TRUE(text == "{head:" + expected + "!");
  // NOLINTNEXTLINE(bugprone-use-after-move): a buffer moved to a string is left empty, as documented.
  EXPECT_TRUE(joined.empty());
  EXPECT_FALSE(TextBuffer(std::string("ab")) == TextBuffer(std::string("ac")));
}

}  // namespace
}  // namespace vantory::util::json::write_text_test
