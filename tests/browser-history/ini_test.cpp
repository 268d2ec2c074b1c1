/*
 * Tests of Parser::parse on INI text. Sections are listed in the order they first appear, keys and
 * values are trimmed, and a reopened section's later values replace earlier ones. Blank and
 * comment lines are skipped. Parsing stops at the first bad line, reporting an Error with its kind
 * and its line number counted from 1.
 */
#include <gtest/gtest.h>

#include "ini/parser.h"

namespace vantory::browser_history::ini {
namespace {

using Kind = Error::Kind;

TEST(IniParser, ReadsSectionsInFileOrderWithTrimmedPairs) {
  // The text mixes CRLF and LF endings. The two-byte sequence before "Key" and at the end of the
  // last line is trimmed, as the tab is. Only the first '=' splits a pair, and a '#' inside a
  // value stays.
  const auto ini = Parser::parse(
      "# comment\r\n"
      "[General]\r\n"
      "StartWithLastProfile=1\r\n"
      "\n"
      "[Profile1]\n"
      "  Name = work  profile \n"
      "Path=Profiles/b.default=x\n"
      "; another comment\n"
      "[Profile0]\n"
      "Name=\n"
      "Path=a.default\n"
      "Default=1\n"
      "[Profile1]\n"
      "Name=again\n"
      "\xc2\xa0Key\t=\tvalue #not a comment\xc2\xa0");
  ASSERT_TRUE(ini) << ini.error().to_string();
  // Profile1 appears once, at its first position, though its header occurs twice.
  EXPECT_EQ(ini->sections(), (std::vector<std::string>{"General", "Profile1", "Profile0"}));

  struct Row {
    std::string_view section, key;
    std::optional<std::string_view> value;
  };
  const Row rows[] = {
      {"General", "StartWithLastProfile", "1"},
      {"Profile1", "Name", "again"},  // the section reopened; the last value wins
      {"Profile1", "Path", "Profiles/b.default=x"},
      {"Profile1", "Key", "value #not a comment"},
      {"Profile0", "Name", ""},
      {"Profile0", "Default", "1"},
      {"Profile0", "name", std::nullopt},  // keys are compared exactly
      {"profile0", "Name", std::nullopt},
      {"Missing", "Name", std::nullopt},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ini->get(r.section, r.key), r.value) << r.section << "/" << r.key;
  }
}

TEST(IniParser, EmptyAndCommentOnlyTextsHaveNoSections) {
  // The cases are empty text, only newlines, and comment lines plus a line of spaces.
  for (std::string_view text : {"", "\n\n", "# a\n; b\n   \n"}) {
    const auto ini = Parser::parse(text);
    ASSERT_TRUE(ini);
    EXPECT_TRUE(ini->sections().empty());
  }
}

TEST(IniParser, FailsAtTheFirstBadLineWithItsNumber) {
  struct Row {
    std::string_view text;
    Kind kind;
    std::size_t line;
    std::string_view message;
  };
  const Row rows[] = {
      {"[]", Kind::empty_section_name, 1, "Empty section name at line 1"},
      {"[a]\n[ \t ]", Kind::empty_section_name, 2, "Empty section name at line 2"},
      {"=1", Kind::empty_key, 1, "Empty key at line 1"},
      {"[a]\n  = x", Kind::empty_key, 2, "Empty key at line 2"},
      {"k=v\n[a]", Kind::key_value_before_section, 1, "Key-value pair found before any section at line 1"},
      {"\n\nword", Kind::invalid_line_format, 3, "Invalid line format at line 3"},
      {"[a]\n[unclosed", Kind::invalid_line_format, 2, "Invalid line format at line 2"},
      {"[open=1", Kind::key_value_before_section, 1, "Key-value pair found before any section at line 1"},
      // A byte-order mark is not white space: the header is not one.
      {"\xef\xbb\xbf[a]\nk=v", Kind::invalid_line_format, 1, "Invalid line format at line 1"},
  };
  for (const Row& r : rows) {
    const auto ini = Parser::parse(r.text);
    ASSERT_FALSE(ini) << r.text;
    EXPECT_EQ(ini.error(), (ini::Error{r.kind, r.line})) << r.text;
    EXPECT_EQ(ini.error().to_string(), r.message);
  }
}

TEST(IniParser, LineEndings) {
  // A pair whose key starts with '[' is stored inside a section.
  const auto bracket = Parser::parse("[a]\n[b=1\n");
  ASSERT_TRUE(bracket);
  // The key keeps its '[' as is.
  EXPECT_EQ(bracket->get("a", "[b"), "1");

  // Carriage returns alone do not end lines: this is one pair.
  const auto cr_only = Parser::parse("[a]\nk=1\rj=2\r");
  ASSERT_TRUE(cr_only);
  // Only '\n' splits lines. The trailing '\r' is trimmed but the inner one stays, so "k=1\rj=2\r"
  // gives k the value "1\rj=2".
  EXPECT_EQ(cr_only->get("a", "k"), "1\rj=2");
  EXPECT_EQ(cr_only->get("a", "j"), std::nullopt);
}

}  // namespace
}  // namespace vantory::browser_history::ini
