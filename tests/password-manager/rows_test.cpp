/*
 * Table tests for turning one export record into a row: parse_identifier decides whether an
 * identifier is a username or an email, and the `apple_passwords` and `keepassxc` line parsers
 * each turn one CSV record into an ExportRow or an element error tagged with its format. Every row
 * is compared through describe, so an expected value is either the short "slice …" text, where "~"
 * marks an inferred value, or the error's JSON. KeePass records are built by a helper that quotes
 * every field the way the export tool does.
 */
#include <gtest/gtest.h>

#include <string>

#include "apple_passwords/format.h"
#include "identifier.h"
#include "keepassxc/format.h"
#include "test_support.h"

namespace vantory::password_manager {
namespace {

using testing::describe;

// The Origin passed in must come back unchanged in whichever slot the text lands in, and an empty
// text is kept as an empty username rather than dropped.
TEST(ParseIdentifier, AnAddressWithAnAtSignIsAnEmail) {
  const struct {
    std::string text;
    Origin origin;
    bool email;
  } cases[] = {
      {"alice@example.com", Origin::explicit_, true},
      {"bob@example.com", Origin::inferred, true},
      {"alice", Origin::explicit_, false},
      {"alice.example.com", Origin::inferred, false},
      {"@handle", Origin::explicit_, true},  // makes a mailto: address, so it counts
      {"", Origin::explicit_, false},
  };
  // Each case is checked on its own, and the failure message names the text being tested.
  for (const auto& c : cases) {
    const ExportValue<std::string> value{c.text, c.origin};
    // ParsedIdentifier holds the username first and the email second, so an email case expects
    // {nullopt, value} and any other case expects {value, nullopt}.
    const ParsedIdentifier expected =
        c.email ? ParsedIdentifier{std::nullopt, value} : ParsedIdentifier{value, std::nullopt};
    EXPECT_EQ(parse_identifier(value), expected) << c.text;
  }
}

// Puts the format's own error into the shared ExportFileParseElementError variant, which is how
// describe's JSON gets its outer "apple_passwords" type tag.
ExportRow apple_row(std::string_view record) {
  return apple_passwords::Format::parse_line(record).map_error(
      [](apple_passwords::ParseElementError e) -> ExportFileParseElementError {
        return ApplePasswordsElementError{std::move(e)};
      });
}

// Does the same for the `keepassxc` parser, which gives its errors the "keepass_xc" tag.
ExportRow keepass_row(std::string_view record) {
  return keepassxc::Format::parse_line(record).map_error(
      [](keepassxc::ParseElementError e) -> ExportFileParseElementError {
        return KeePassXcElementError{std::move(e)};
      });
}

// "~" marks an inferred value.
TEST(ApplePasswordsRow, TitleUrlAndUsernameRules) {
  const struct {
    // One CSV line with the columns in the order Title, URL, Username, Password, Notes, OTPAuth.
    std::string record;
    // The describe text the record must give.
    std::string row;
  } cases[] = {
      {"Example,https://example.com/login,alice,pw,,", "slice username=alice url=https://example.com/login"},
      {"Example (alice),,", "slice username=~alice url=https://example/"},
      {"\"Shop (bob@shop.example)\",,", "slice email=~bob@shop.example url=https://shop/"},
      {"\"Site ( carol \",example.org,", "slice username=~carol url=https://example.org/"},  // "(" never closed
      {"\"a)b (carol) x\",,", "slice username=~carol url=https://a)b/"},  // a ")" before "(" is ignored
      {"(dave),,",
       R"js({"type":"apple_passwords","details":{"type":"missing_url","details":{"element_title":"(dave)"}}})js"},
      {"\" (dave)\",,",
       R"js({"type":"apple_passwords","details":{"type":"missing_url","details":{"element_title":" (dave)"}}})js"},
      {"Site (),,",
       R"js({"type":"apple_passwords","details":{"type":"missing_username","details":{"element_title":"Site()"}}})js"},
      {"\"Site (  )\",,",
       R"js({"type":"apple_passwords","details":{"type":"missing_username","details":{"element_title":"Site (  )"}}})js"},
      {"Site,,alice",
       R"js({"type":"apple_passwords","details":{"type":"missing_url","details":{"element_title":"Site"}}})js"},
      {"", R"js({"type":"apple_passwords","details":{"type":"missing_url","details":{"element_title":""}}})js"},
      {"(x),,", R"js({"type":"apple_passwords","details":{"type":"missing_url","details":{"element_title":"(x)"}}})js"},
      // The URL column wins over the title, the Username column over the parentheses.
      {"Other (bob),https://example.com,alice@example.com", "slice email=alice@example.com url=https://example.com/"},
      {"x,httpbin.org,u", "slice username=u name=httpbin.org"},
      {"x,\"exa mple.com\",u", "slice username=u name=exa mple.com"},
      {"x,example.com:8080/a,u", "slice username=u url=https://example.com:8080/a"},
      {"x,Example.COM/Path,u", "slice username=u url=https://example.com/Path"},
      {"x,http://192.168.1.1:8080,u", "slice username=u url=http://192.168.1.1:8080/"},
      // Password, Notes and OTPAuth never matter, quotes and all.
      {"x,example.com,u,\"pw\"\"\",note \"unbalanced,otp\"", "slice username=u url=https://example.com/"},
      {"x,example.com,u,\"pw,1\",\"multi\nline\"", "slice username=u url=https://example.com/"},
      {"Ex ample , exa mple.com , a lice ", "slice username=alice url=https://example.com/"},
  };
  // Each record is printed with its failure, so a failing table entry can be found at once.
  for (const auto& c : cases) EXPECT_EQ(describe(apple_row(c.record)), c.row) << c.record;
}

// Follows the ten columns of keepass_header. Group, Password, Notes, TOTP and Icon are fixed, and
// the Notes value has a newline, quotes and a comma so that every case also shows a quoted
// multi-line field does not disturb the column split.
std::string keepass_record(std::string_view title, std::string_view username, std::string_view url,
                           std::string_view last_modified, std::string_view created = "2020-01-01T00:00:00Z") {
  // CSV quoting: each inner quote is doubled, so T "x" becomes "T ""x""", and the parser must give
  // back T "x" as the title in its error.
  auto quoted = [](std::string_view v) {
    std::string out = "\"";
    for (char c : v) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
  };
  return quoted("Root") + "," + quoted(title) + "," + quoted(username) + "," + quoted("pw") + "," + quoted(url) + "," +
         quoted("note\nwith \"quotes\", commas") + "," + quoted("") + "," + quoted("0") + "," + quoted(last_modified) +
         "," + quoted(created);
}

// Columns are taken by position, and Last Modified is converted to UTC and marked inferred. For
// example 07:08:09+02:00 gives 05:08:09Z, and 2023-12-31T23:30:00.5-01:00 crosses into
// 2024-01-01T00:30:00.500Z. Created is never read, so it may be garbage or missing. The checks run
// in this order: title, username, URL present, Last Modified present, URL valid, time valid. That
// is why "not a url" with no time reports the missing time, and "example.com" with "yesterday"
// reports the URL.
TEST(KeePassXcRow, StrictColumnsInOrderAndTimesInUtc) {
  const struct {
    std::string record;
    std::string row;
  } cases[] = {
      {keepass_record("GitHub", "octocat", "https://github.com/login", "2023-05-06T07:08:09Z"),
       "slice username=octocat url=https://github.com/login last_used=~2023-05-06T07:08:09Z"},
      {keepass_record("GitHub", "me@example.com", "https://github.com/", "2023-05-06T07:08:09+02:00"),
       "slice email=me@example.com url=https://github.com/ last_used=~2023-05-06T05:08:09Z"},
      {keepass_record("GitHub", "u", "https://github.com/", "2023-12-31T23:30:00.5-01:00"),
       "slice username=u url=https://github.com/ last_used=~2024-01-01T00:30:00.500Z"},
      {keepass_record("Router", "admin", "http://192.168.1.1/", "2023-05-06T07:08:09Z"),
       "slice username=admin url=http://192.168.1.1/ last_used=~2023-05-06T07:08:09Z"},
      {keepass_record("x", "u", "https://x.org/", "2023-05-06T07:08:09Z", "garbage"),
       "slice username=u url=https://x.org/ last_used=~2023-05-06T07:08:09Z"},
      {"Root,x,u,pw,https://x.org/,notes,,0,2023-05-06T07:08:09Z",  // no Created column
       "slice username=u url=https://x.org/ last_used=~2023-05-06T07:08:09Z"},
      {keepass_record("", "u", "https://x.org/", "2023-05-06T07:08:09Z"),
       R"js({"type":"keepass_xc","details":{"type":"missing_title"}})js"},
      {"", R"js({"type":"keepass_xc","details":{"type":"missing_title"}})js"},
      {keepass_record("T", "", "", ""),
       R"js({"type":"keepass_xc","details":{"type":"missing_username","details":{"element_title":"T"}}})js"},
      {keepass_record("T", "u", "", ""),
       R"js({"type":"keepass_xc","details":{"type":"missing_url","details":{"element_title":"T"}}})js"},
      {keepass_record("T", "u", "not a url", ""),
       R"js({"type":"keepass_xc","details":{"type":"missing_last_modified","details":{"element_title":"T"}}})js"},
      {"Root,T,u,pw,https://x.org/,notes",
       R"js({"type":"keepass_xc","details":{"type":"missing_last_modified","details":{"element_title":"T"}}})js"},
      {keepass_record("T", "u", "example.com", "2023-05-06T07:08:09Z"),
       R"js({"type":"keepass_xc","details":{"type":"invalid_url","details":{"element_title":"T","reason":"relative URL without a base"}}})js"},
      {keepass_record("T", "u", "example.com", "yesterday"),
       R"js({"type":"keepass_xc","details":{"type":"invalid_url","details":{"element_title":"T","reason":"relative URL without a base"}}})js"},
      {keepass_record("T", "u", "https://x.org/", "2023-05-06"),
       R"js({"type":"keepass_xc","details":{"type":"invalid_last_modified","details":{"element_title":"T","reason":"premature end of input"}}})js"},
      {keepass_record("T", "u", "https://x.org/", "2023-05-06T07:08:09"),
       R"js({"type":"keepass_xc","details":{"type":"invalid_last_modified","details":{"element_title":"T","reason":"premature end of input"}}})js"},
      {keepass_record("T", "u", "https://x.org/", "06.05.2023 07:08"),
       R"js({"type":"keepass_xc","details":{"type":"invalid_last_modified","details":{"element_title":"T","reason":"input contains invalid characters"}}})js"},
      {keepass_record("T \"x\"", "u", "https://x.org/", "2023-02-30T00:00:00Z"),
       R"js({"type":"keepass_xc","details":{"type":"invalid_last_modified","details":{"element_title":"T \"x\"","reason":"no possible date and time matching input"}}})js"},
  };
  // An empty record reports missing_title, the first check, and a date that does not exist, such
  // as 2023-02-30, fails only when the time is parsed.
  for (const auto& c : cases) EXPECT_EQ(describe(keepass_row(c.record)), c.row) << c.record;
}

}  // namespace
}  // namespace vantory::password_manager
