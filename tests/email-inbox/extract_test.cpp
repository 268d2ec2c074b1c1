/*
 * Tests extract_slice, which turns a fetched message (whole bytes, a header section, or both, plus
 * flags) into an EmailSlice of kept header values, a parsed Date, From and To address lists and an
 * optional body text. The helpers build inputs with uid 42 in INBOX and turn results into plain
 * text: error_json renders a failure as JSON or "<ok>" on success, and show prints an address
 * list, so each case compares one string. Cases cover how the header block is split and decoded,
 * the byte limits per value and per message, which failure is reported first, the address grammar,
 * how the body is chosen among MIME parts, and extraction on several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "vantory/email_inbox/message/extract.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/text.h"

namespace vantory::email_inbox::message {
namespace {

// The errors of a fetched message.
using namespace imap::fetch;

namespace json = util::json;
using H = HeaderField;

// Messages arrive from the server with CRLF line ends.
std::string crlf(std::string_view text) {
  // Inserts a CR before every LF, so "a\nb" becomes "a\r\nb"; the input must use bare LF, since an
  // existing CRLF would become CR CR LF.
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Reads in binary mode so the file's line ends reach the parser as stored.
std::string fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(VANTORY_TEST_DATA_DIR) / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Passes the bytes as the whole message with no header section, so a body can be extracted.
Result<EmailSlice, ExtractSliceError> extract(const std::string& message, MessageFlags flags = {}) {
  return extract_slice(FetchedMessage{42, message, std::nullopt, flags}, "INBOX");
}

Result<EmailSlice, ExtractSliceError> extract_headers(const std::string& headers) {
  // Passes only a header section, converted to CRLF and closed with the blank line that ends it;
  // without a whole message there is never a body.
  return extract_slice(FetchedMessage{42, std::nullopt, crlf(headers) + "\r\n", {}}, "INBOX");
}

std::string error_json(const Result<EmailSlice, ExtractSliceError>& r) {
  // A success gives "<ok>", which no expected error equals, so an unexpected success still fails
  // the comparison.
  return r ? "<ok>" : json::to_text(r.error()).value();
}

// An address list as text: "name <addr>", groups as "name: members;".
std::string show(const std::vector<AddressInfo>& list) {
  std::string out;
  const auto single = [](const SingleAddress& s) {
    return (s.display_name ? *s.display_name + " " : std::string()) + "<" + s.address + ">";
  };
  // Entries are joined by ", ". A group prints its name, a colon, each member after a space or a
  // comma, and a closing semicolon, so an empty group gives "undisclosed-recipients:;"; an address
  // without a display name prints as "<addr>".
  for (const AddressInfo& entry : list) {
    if (!out.empty()) out += ", ";
    if (const auto* s = std::get_if<SingleAddress>(&entry)) {
      out += single(*s);
    } else {
      const auto& g = std::get<GroupAddress>(entry);
      out += g.group_name + ":";
      for (std::size_t i = 0; i < g.addresses.size(); ++i) out += (i ? ", " : " ") + single(g.addresses[i]);
      out += ";";
    }
  }
  return out;
}

// One value of an address header and how it reads.
struct ListCase {
  std::string value;
  std::string parsed;  // the list shown as text, or "error: " and why it is none
};

// One value of an address header as the extraction reads it: the list
// shown as text, or "error: " and why it is none.
std::string read_list(std::string_view header, const std::string& value) {
  // Only the header under test may fail: a valid Date always comes first, and a valid From is
  // added unless From itself is tested. An absent To reads as an empty list, printing the same
  // empty string as an empty To value.
  const bool from = header == "From";
  const auto r = extract_headers("Date: Mon, 1 Jan 2024 10:00:00 +0000\n" + std::string(from ? "" : "From: a@b.org\n") +
                                 std::string(header) + ": " + value + "\n");
  if (r) return show(from ? r->from : r->to.value_or(std::vector<AddressInfo>{}));
  const auto* bad = std::get_if<AddressParse>(&r.error());
  // An error of another kind, such as a missing header, is returned as its JSON so the mismatch
  // shows in the test output.
  if (!bad) return error_json(r);
  // The reason never quotes the value; the value travels beside it.
  if (bad->details.addresses != std::vector<std::string>{value}) return "other values: " + error_json(r);
  // The result is the prefix and the reason alone, for example "error: unterminated angle
  // address".
  return "error: " + bad->details.reason;
}

TEST(Extract, KeptHeadersByNameInAnyCaseDecoded) {
  // Names match in any letter case, and only From, Date, Subject, List-ID, X-Feedback-ID and
  // Reply-To are kept; Received and X-Mailer are dropped. Each Subject occurrence stays a separate
  // value, the empty one included, and encoded words and 8-bit Latin-1 come out as UTF-8.
  const auto r = extract_headers(
      "Received: from mx.example\n"
      "FROM: Shop <noreply@shop.example>\n"
      "date: Mon, 1 Jan 2024 10:00:00 +0100 (CET)\n"
      "Subject: =?UTF-8?B?SGVsbG8gV29ybGQ=?= =?UTF-8?B?IGFnYWlu?=\n"
      "subject: Gr\xC3\xBC\xC3\x9F"
      "e aus\n"
      "  Berlin  \n"
      "Subject: caf\xE9 cr\xE8me\n"
      "Subject:\n"
      "List-ID: <news.shop.example>\n"
      "x-feedback-id: 1:2:3\n"
      "X-Mailer: not kept\n"
      "Reply-To: =?iso-8859-1?q?Caf=E9?= <cafe@shop.example>\n");
  ASSERT_TRUE(r) << error_json(r);
  const EmailSlice& m = *r;
  EXPECT_EQ(m.uid, 42u);
  EXPECT_EQ(m.mailbox, "INBOX");
  // The Date text is kept as written, while the parsed date is moved to UTC: 10:00 at +0100 gives
  // 09:00Z.
  EXPECT_EQ(m.date.to_rfc3339_z(), "2024-01-01T09:00:00Z");
  // The folded Subject "aus" followed by "  Berlin  " loses only its line break and its trailing
  // blanks, so two spaces stay before Berlin.
  const std::map<H, std::vector<std::string>> expected{
      {H::from, {"Shop <noreply@shop.example>"}},
      {H::date, {"Mon, 1 Jan 2024 10:00:00 +0100 (CET)"}},
      // Adjacent encoded words lose only the space between them; a padded
      // first word must not swallow the second.
      {H::subject,
       {"Hello World again",
        "Gr\xC3\xBC\xC3\x9F"
        "e aus  Berlin",
        "caf\xC3\xA9 cr\xC3\xA8me", ""}},
      {H::list_id, {"<news.shop.example>"}},
      {H::x_feedback_id, {"1:2:3"}},
      {H::reply_to, {"Caf\xC3\xA9 <cafe@shop.example>"}},
  };
  EXPECT_EQ(m.headers, expected);
  EXPECT_EQ(show(m.from), "Shop <noreply@shop.example>");
  // No To header leaves to unset, and a header section alone gives no body.
  EXPECT_FALSE(m.to);
  EXPECT_FALSE(m.body);
  EXPECT_TRUE(m.flags.empty());
}

// An empty first line means no headers at all, so the first check, for Date, fails; a first line
// that is no field or starts with a blank is a parse error instead.
TEST(Extract, TheHeaderBlockIsReadLineByLine) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string subjects;  // the Subject values joined by "|", or the error
  };
  const std::string head = "Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nFrom: a@b.org\r\n";
  const Case cases[] = {
      {"blanks before the colon", head + "Subject \t: spaced\r\n\r\n", "spaced"},
      {"folded with tabs and spaces", head + "Subject: one\r\n\ttwo\r\n   three\r\n\r\n", "one\ttwo   three"},
      {"a line of blanks continues the field", head + "Subject: one\r\n \r\nSubject: two\r\n\r\n", "one|two"},
      {"LF line ends", "Date: Mon, 1 Jan 2024 10:00:00 +0000\nFrom: a@b.org\nSubject: lf\n\nSubject: body\n", "lf"},
      {"a line that is no field is passed over", head + "no colon here\r\nSub ject: x\r\nSubject: kept\r\n\r\n",
       "kept"},
      {"the block ends at the first empty line", head + "\r\nSubject: in the body\r\n", ""},
      {"no line break at the end", head + "Subject: last", "last"},
      {"an empty first line: no headers at all", "\r\n" + head, R"({"type":"missing_header","details":"Date"})"},
      {"a first line that is no field", "no colon\r\n" + head,
       R"({"type":"parse","details":"no message header could be read"})"},
      {"a first line that continues nothing", " Subject: x\r\n" + head,
       R"({"type":"parse","details":"no message header could be read"})"},
  };
  for (const auto& c : cases) {
    // Each case is read as a header section and as a whole message, and both readings must give
    // the same Subjects or the same error.
    for (const bool whole : {false, true}) {
      const auto r = whole ? extract(c.bytes) : extract_slice(FetchedMessage{42, std::nullopt, c.bytes, {}}, "INBOX");
      std::string subjects;
      if (!r) {
        subjects = error_json(r);
      } else if (r->headers.contains(H::subject)) {
        for (const std::string& s : r->headers.at(H::subject)) subjects += (subjects.empty() ? "" : "|") + s;
      }
      EXPECT_EQ(subjects, c.subjects) << c.name << (whole ? " (whole message)" : " (header section)");
    }
  }
}

TEST(Extract, ALongValueIsKeptCutAtACharacterBoundary) {
  // The limit counts the bytes as sent, and the kept UTF-8 value is cut so that it never ends
  // inside a character.
  constexpr std::size_t limit = max_header_value_bytes;
  const std::string a(limit, 'a');
  const std::string umlaut = "\xC3\xA4";  // two bytes of UTF-8
  struct Case {
    std::string name;
    std::string value;    // of the Subject, as sent
    std::string subject;  // as kept
  };
  // Worked limits: limit-1 'a's plus a two-byte character would end one byte past the limit, so
  // the character is dropped; with limit-2 'a's it ends at the limit and stays. limit Latin-1
  // bytes grow to 2·limit bytes of UTF-8, so only limit/2 characters fit. The fold case sends
  // limit-limit/2 'a's, three fold bytes and limit/2-3 'b's, exactly limit bytes, yet keeps only
  // one space for the fold.
  const Case cases[] = {
      {"just at the limit", a, a},
      {"far past the limit", std::string(20 * limit, 'b'), std::string(limit, 'b')},
      {"a character across the limit is left out whole", a.substr(1) + umlaut + "bc", a.substr(1)},
      {"a character that ends at the limit is kept", a.substr(2) + umlaut + "bc", a.substr(2) + umlaut},
      // Each Latin-1 byte becomes two bytes of UTF-8.
      {"Latin-1 read as far as the limit, kept to it", std::string(limit, '\xE9'),
       [&] {
         std::string e;
         for (std::size_t i = 0; i < limit / 2; ++i) e += "\xC3\xA9";
         return e;
       }()},
      // The line break of a fold counts as it was sent.
      {"a folded value", a.substr(limit / 2) + "\r\n " + std::string(limit, 'b'),
       a.substr(limit / 2) + " " + std::string(limit / 2 - 3, 'b')},
  };
  for (const auto& c : cases) {
    // The fields after it are read as usual.
    const auto r = extract_slice(
        FetchedMessage{42,
                       std::nullopt,
                       "Subject: " + c.value + "\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\nFrom: a@b.org\r\n\r\n",
                       {}},
        "INBOX");
    ASSERT_TRUE(r) << c.name << ": " << error_json(r);
    ASSERT_EQ(r->headers.at(H::subject).size(), 1u) << c.name;
    const std::string& kept = r->headers.at(H::subject).front();
    // Sizes are compared first and the values only as a bool, so a mismatch does not print two
    // strings of limit size.
    EXPECT_EQ(kept.size(), c.subject.size()) << c.name;
    EXPECT_TRUE(kept == c.subject) << c.name;
    EXPECT_EQ(show(r->from), "<a@b.org>") << c.name;
  }
}

TEST(Extract, AMessageKeepsItsHeaderValuesWithinItsShare) {
  // A million short values would be a million strings: they are kept only
  // as far as the share of one message goes, the first ones in order.
  std::string section = "Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nFrom: a@b.org\r\n";
  // The values cycle through "0" to "9", so each kept one costs one byte plus header_value_cost.
  for (int i = 0; i < 100'000; ++i) section += "X-Feedback-ID: " + std::to_string(i % 10) + "\r\n";
  section += "Subject: after them all\r\n\r\n";
  const auto r = extract_slice(FetchedMessage{42, std::nullopt, section, {}}, "INBOX");
  ASSERT_TRUE(r) << error_json(r);
  std::size_t taken = 0;
  for (const auto& [field, values] : r->headers) {
    for (const std::string& v : values) taken += v.size() + header_value_cost;
  }
  // taken adds size plus header_value_cost for every kept value; it must stay within
  // max_header_bytes, while one more one-byte value would have passed it, so the share was filled
  // as far as it goes.
  EXPECT_LE(taken, max_header_bytes);
  EXPECT_GT(taken + 1 + header_value_cost, max_header_bytes);
  const std::vector<std::string>& ids = r->headers.at(H::x_feedback_id);
  EXPECT_LT(ids.size(), 100'000u);
  // Kept in order: values 0, 1, 9 and 10 are "0", "1", "9" and "0". The Subject written after them
  // lies past the share and is not kept.
  EXPECT_EQ(ids[0] + ids[1] + ids[9] + ids[10], "0190");
  EXPECT_FALSE(r->headers.contains(H::subject));
}

// The first failure found is reported: Date is checked before From, even when From is missing too,
// and a bad Date wins over any From. Only the first Date is parsed. Once one From value fails,
// every From value goes into the error, and the bad To after it is not reported.
TEST(Extract, FailuresInTheirOrder) {
  struct Case {
    std::string name;
    std::string headers;
    std::string error;
  };
  const Case cases[] = {
      {"no Date though no From either", "Subject: hi\n", R"({"type":"missing_header","details":"Date"})"},
      {"Date before From", "From: a@b.org\nDate: yesterday\n",
       R"({"type":"date_parse","details":{"value":"yesterday","reason":"input contains invalid characters"}})"},
      {"the first Date decides",
       "Date: 32 Jan 2024 10:00:00 +0000\nDate: Mon, 1 Jan 2024 10:00:00 +0000\nFrom: a@b.org\n",
       R"({"type":"date_parse","details":{"value":"32 Jan 2024 10:00:00 +0000","reason":"input contains invalid characters"}})"},
      {"an empty Date", "Date:\nFrom: a@b.org\n",
       R"({"type":"date_parse","details":{"value":"","reason":"premature end of input"}})"},
      {"no From", "Date: Mon, 1 Jan 2024 10:00:00 +0000\nTo: a@b.org\n",
       R"({"type":"missing_header","details":"From"})"},
      {"one bad From value fails them all",
       "Date: Mon, 1 Jan 2024 10:00:00 +0000\nFrom: a@b.org\nFrom: Just A Name\nTo: ???\n",
       R"({"type":"address_parse","details":{"addresses":["a@b.org","Just A Name"],"reason":"no address could be read"}})"},
      {"a bad To", "Date: Mon, 1 Jan 2024 10:00:00 +0000\nFrom: a@b.org\nTo: me@x.org trailing words\n",
       R"({"type":"address_parse","details":{"addresses":["me@x.org trailing words"],"reason":"text that is not an address"}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_json(extract_headers(c.headers)), c.error) << c.name;
}

TEST(Extract, AddressListsFromEachRawValue) {
  // Each value is read as the only From header. An empty or blank value gives an empty list; a
  // comment stands in for a missing display name, and an empty quoted name gives none. Readable
  // slips are kept, while an unclosed bracket or quote, or stray text, fails the whole value with
  // its reason.
  const ListCase cases[] = {
      {"a@b.org", "<a@b.org>"},
      {"\"Doe, Jane\" <jane@x.org>, k@y.org", "Doe, Jane <jane@x.org>, <k@y.org>"},
      {"=?UTF-8?Q?J=C3=BCrgen?= <j@x.org>", "J\xC3\xBCrgen <j@x.org>"},
      {"J\xFCrgen <j@x.org>", "J\xC3\xBCrgen <j@x.org>"},
      {"Team: a@x.org, B <b@y.org>;, c@z.org", "Team: <a@x.org>, B <b@y.org>;, <c@z.org>"},
      {"undisclosed-recipients:;", "undisclosed-recipients:;"},
      {"a@x.org,\n b@y.org", "<a@x.org>, <b@y.org>"},
      {"j@x.org (Jane)", "Jane <j@x.org>"},
      {"\"\" <j@x.org>", "<j@x.org>"},
      // A local address has no domain, but is an address.
      {"MAILER-DAEMON", "<MAILER-DAEMON>"},
      {"", ""},
      {"   ", ""},
      // A slip of real mail that is still read.
      {"support@x.org <support@x.org>", "support@x.org <support@x.org>"},
      {"\"x>\" <a@b.org> (y>)", "x> <a@b.org>"},
      // Slips the mail parser would read past: no lists.
      {"<a@b.org", "error: unterminated angle address"},
      {"a@b.org>", "error: text that is not an address"},
      {"\"unclosed <a@b.org>", "error: unterminated quoted string"},
      // Nothing readable.
      {"Just A Name", "error: no address could be read"},
      {"a@", "error: no address could be read"},
      {"<>", "error: no address could be read"},
      // Text the reader has to pass over.
      {"a@b.org garbage", "error: text that is not an address"},
      {"a@b@c.org", "error: text that is not an address"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_list("From", c.value), c.parsed) << c.value;
}

TEST(Extract, AddressListsFollowTheGrammarAndKeepAddressesAsWritten) {
  // The same checks on To: unclosed constructs, a group inside a group and unquoted commas in a
  // name fail, while each address is kept byte for byte, letter case, non-ASCII domains and quoted
  // local parts included, with comments, blanks and a source route removed.
  const ListCase cases[] = {
      // Malformed: whatever the mail parser would make of them, no slices.
      {"\"Alice <alice@home.test>", "error: unterminated quoted string"},
      {"Shop Team <noreply@bad-from.example", "error: unterminated angle address"},
      {"<a@x.org, b@y.org", "error: unterminated angle address"},
      {"a@x.org (Alice", "error: unterminated comment"},
      {"a@x.org (Alice (the first)", "error: unterminated comment"},
      {"a@[192.0.2.1", "error: unterminated domain literal"},
      {"Team: a@x.org, b@y.org", "error: unterminated group"},
      {"Outer: Inner: a@x.org;;", "error: a group inside a group"},
      {"x <a@b.org> y", "error: text that is not an address"},
      {"<a@b.org> <c@d.org>", "error: text that is not an address"},
      {"Doe, Jane <jane@x.org>", "error: text that is not an address"},  // read as one name by the parser
      {"a@x.org)", "error: text that is not an address"},
      {"a@x.org \x01", "error: text that is not an address"},
      {"a@b..org", "error: text that is not an address"},
      // Odd but valid: read, each address exactly as written.
      {"info@xn--bcher-kva.example", "<info@xn--bcher-kva.example>"},
      {"info@b\xC3\xBC"
       "cher.example",
       "<info@b\xC3\xBC"
       "cher.example>"},
      {"Jane <J.Doe@Example.ORG>", "Jane <J.Doe@Example.ORG>"},
      {"\"john doe\"@x.org, \"a\\\"b\"@x.org", "<\"john doe\"@x.org>, <\"a\\\"b\"@x.org>"},
      {"john(the one)@x.org", "<john@x.org>"},
      {"(to) Jane (Doe) <jane@x.org> (home)", "Jane <jane@x.org>"},
      {"a @ x . org", "<a@x.org>"},
      {"a@[192.0.2.1]", "<a@[192.0.2.1]>"},
      {"<@relay.example:a@x.org>", "<a@x.org>"},
      {"John.Q. Public <jq@x.org>", "John.Q. Public <jq@x.org>"},
      {"a@x.org,, b@y.org,", "<a@x.org>, <b@y.org>"},
      {"Empty:;, Team: a@x.org, (c) B <b@y.org>;", "Empty:;, Team: <a@x.org>, B <b@y.org>;"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_list("To", c.value), c.parsed) << c.value;
}

TEST(Extract, SeveralFromAndToHeadersConcatenate) {
  // From values from separate headers join in header order, and the empty To value adds nothing to
  // the list.
  const auto r = extract_headers(
      "Date: Mon, 1 Jan 2024 10:00:00 +0000\n"
      "From: first@x.org\n"
      "To: \n"
      "From: Second <second@y.org>, third@z.org\n"
      "to: friends: a@x.org, b@x.org;\n");
  ASSERT_TRUE(r) << error_json(r);
  EXPECT_EQ(show(r->from), "<first@x.org>, Second <second@y.org>, <third@z.org>");
  ASSERT_TRUE(r->to);
  EXPECT_EQ(show(*r->to), "friends: <a@x.org>, <b@x.org>;");

  // A To that is present but empty gives a set, empty list, unlike the absent To that leaves it
  // unset.
  const auto empty_to = extract_headers("Date: Mon, 1 Jan 2024 10:00:00 +0000\nFrom: a@x.org\nTo:\n");
  ASSERT_TRUE(empty_to) << error_json(empty_to);
  ASSERT_TRUE(empty_to->to);
  EXPECT_TRUE(empty_to->to->empty());
}

// The body comes only from a direct part of a top-level multipart message; the fixture cases show
// how plain text and HTML are chosen between.
TEST(Extract, BodyIsADirectTextSubpart) {
  struct Case {
    std::string file;
    std::optional<std::string> body;
  };
  const Case cases[] = {
      // Latin-1 quoted-printable text beside base64 HTML: the text wins.
      {"alternative.eml", "Hallo J\xC3\xBCrgen, bitte best\xC3\xA4tige dein Konto."},
      {"html_only.eml", "<p>Total: 10 \xE2\x82\xAC</p>"},
      // Text parts nested one level deeper are not looked at.
      {"nested.eml", std::nullopt},
      // A text part in a charset nobody knows falls back to the HTML part.
      {"unknown_charset.eml", "<p>Sign-in from a new device</p>"},
  };
  for (const auto& c : cases) {
    const auto r = extract(fixture(c.file));
    ASSERT_TRUE(r) << c.file << ": " << error_json(r);
    EXPECT_EQ(r->body, c.body) << c.file;
  }

  // A longer text is kept to the limit, whole characters only.
  std::string text(max_body_bytes - 1, 'a');
  // max_body_bytes-1 'a's plus a three-byte character would reach max_body_bytes+2, so no such
  // character fits and the body stays at max_body_bytes-1 bytes.
  for (int i = 0; i < 1000; ++i) text += "\xE2\x82\xAC";
  const auto long_text = extract(
      crlf("Date: Mon, 1 Jan 2024 10:00:00 +0000\nFrom: a@x.org\nMIME-Version: 1.0\n"
           "Content-Type: multipart/alternative; boundary=b\n\n--b\nContent-Type: text/plain; charset=utf-8\n\n") +
      text + "\r\n--b--\r\n");
  ASSERT_TRUE(long_text) << error_json(long_text);
  ASSERT_TRUE(long_text->body);
  EXPECT_EQ(long_text->body->size(), max_body_bytes - 1);
  EXPECT_TRUE(*long_text->body == text.substr(0, max_body_bytes - 1));

  // A message that is not multipart gives no body, even with a text/plain type.
  const auto single =
      extract(crlf("Date: Mon, 1 Jan 2024 10:00:00 +0000\nFrom: a@x.org\n"
                   "Content-Type: text/plain\n\nA single-part message.\n"));
  ASSERT_TRUE(single) << error_json(single);
  EXPECT_FALSE(single->body);
}

TEST(Extract, PartsAreFoundAsTheMailParserSplitsThem) {
  // The bodies a whole message gives, as the mail parser's own reading of
  // the message gives them.
  struct Case {
    std::string name;
    std::string content_type;  // of the message
    std::string body;          // after its header block
    std::optional<std::string> text;
  };
  const std::string mixed = "multipart/mixed; boundary=b";
  // For instance, "one\r\n\r\n--b--" ends part one at the line break just before the boundary,
  // leaving "one\r\n"; a boundary at the very end of the bytes takes only the LF, leaving "one\r";
  // and "--bXYZ" is no boundary for "b", so it stays inside part one.
  const Case cases[] = {
      {"blanks after a boundary", mixed, "--b \r\n\r\none\r\n--b--\t\r\n", "one"},
      {"a longer word is no boundary", mixed, "--b\r\n\r\none\r\n--bXYZ\r\n\r\ntwo\r\n--b--\r\n",
       "one\r\n--bXYZ\r\n\r\ntwo"},
      {"only the last line break is the boundary's", mixed, "--b\r\n\r\none\r\n\r\n--b--\r\n", "one\r\n"},
      {"line feeds alone", mixed, "--b\n\none\n--b--\n", "one"},
      {"what precedes and follows the list is no part", mixed,
       "--bb\r\npreamble\r\n--b\r\n\r\none\r\n--b--\r\n--b\r\n\r\nepilogue\r\n", "one"},
      {"an empty part is passed over", mixed, "--b\r\n--b\r\n\r\ntwo\r\n--b--\r\n", "two"},
      {"a part without a field cut short is passed over", mixed, "--b\r\nno field\r\n--b\r\n\r\ntwo\r\n--b--\r\n",
       "two"},
      {"a part whose header block is cut short has no content", mixed,
       "--b\r\nContent-Type: text/plain\r\n--b\r\nContent-Type: text/html\r\n\r\n<p>two</p>\r\n--b--\r\n",
       "<p>two</p>"},
      {"a part the bytes end in keeps the rest", mixed, "--b\r\n\r\none\r\n--b\r\n\r\ntwo\r\n", "one"},
      {"its content to the end", mixed, "--b\r\nContent-Type: text/html\r\n\r\n--b\r\n\r\ntwo\r\n", "two\r\n"},
      {"a boundary the bytes end in takes its line feed only", mixed, "--b\r\n\r\none\r\n--b--", "one\r"},
      {"the last Content-Type counts", mixed,
       "--b\r\nContent-Type: text/html\r\nContent-Type: text/plain\r\n\r\none\r\n--b--\r\n", "one"},
      {"a folded Content-Type", mixed, "--b\r\nContent-Type: text/html;\r\n charset=utf-8\r\n\r\n<p>x</p>\r\n--b--\r\n",
       "<p>x</p>"},
      {"one that does not read is no text", mixed, "--b\r\nContent-Type: garbage\r\n\r\nx\r\n--b--\r\n", std::nullopt},
      {"a field name with a space is no field", mixed, "--b\r\nContent Type: text/html\r\n\r\nx\r\n--b--\r\n", "x"},
      {"base64", mixed, "--b\r\nContent-Transfer-Encoding: base64\r\n\r\naGVs\r\nbG8=\r\n--b--\r\n", "hello"},
      {"quoted-printable", mixed,
       "--b\r\nContent-Transfer-Encoding:  Quoted-Printable \r\n\r\na=3Db=\r\nc\r\n--b--\r\n", "a=bc"},
      {"uuencode", mixed,
       "--b\r\nContent-Transfer-Encoding: x-uuencode\r\n\r\nbegin 644 f\r\n%:&5L;&\\`\r\n`\r\nend\r\n--b--\r\n",
       "hello"},
      {"8bit is as it stands", mixed, "--b\r\nContent-Transfer-Encoding: 8bit\r\n\r\naGVsbG8=\r\n--b--\r\n",
       "aGVsbG8="},
      {"Latin-1 named", mixed, "--b\r\nContent-Type: text/plain; charset=iso-8859-1\r\n\r\ncaf\xE9\r\n--b--\r\n",
       "caf\xC3\xA9"},
      {"Latin-1 unnamed", mixed, "--b\r\n\r\ncaf\xE9\r\n--b--\r\n", "caf\xC3\xA9"},
      {"a digest's parts are messages", "multipart/digest; boundary=b",
       "--b\r\n\r\nFrom: x@y.org\r\n\r\nhi\r\n--b--\r\n", std::nullopt},
      {"no boundary", "multipart/mixed", "--b\r\n\r\none\r\n--b--\r\n", std::nullopt},
      {"an empty boundary", "multipart/mixed; boundary=\"\"", "--\r\n\r\none\r\n----\r\n", "one"},
      {"a quoted boundary", "multipart/mixed; boundary=\"a b\"", "--a b\r\n\r\none\r\n--a b--\r\n", "one"},
      {"letter case of types", "MULTIPART/MIXED; BOUNDARY=b", "--b\r\nCONTENT-TYPE: TEXT/PLAIN\r\n\r\none\r\n--b--\r\n",
       "one"},
  };
  // Every case is read as a whole message with a fixed Date and From, so only the MIME splitting
  // and decoding differ.
  for (const Case& c : cases) {
    const auto r = extract("Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nFrom: a@x.org\r\nContent-Type: " + c.content_type +
                           "\r\n\r\n" + c.body);
    ASSERT_TRUE(r) << c.name << ": " << error_json(r);
    EXPECT_EQ(r->body, c.text) << c.name;
  }
  // The message's own last Content-Type counts too.
  const auto last = extract(
      "Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nFrom: a@x.org\r\nContent-Type: text/plain\r\n"
      "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\none\r\n--b--\r\n");
  ASSERT_TRUE(last) << error_json(last);
  EXPECT_EQ(last->body, "one");
}

TEST(Extract, AWholeMessageIsReadWithinTheLimits) {
  // However large the server makes a message, its header values are kept as
  // in a header section and its body to max_body_bytes: the first of the
  // decoded text, read as the whole of it reads.
  const std::string head = "Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nFrom: a@x.org\r\nSubject: " +
                           std::string(3 * max_header_value_bytes, 's') +
                           "\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n";
  // words is at least three times max_body_bytes of text mixing one- and two-byte UTF-8
  // characters.
  std::string words;
  while (words.size() < 3 * max_body_bytes) words += "caf\xC3\xA9 au lait ";
  std::string base64;  // in lines of 76, as mail sends it
  // A base64 encoder: each three bytes give four digits, bytes past the end read as zero, and the
  // digits that would need them become '='.
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < words.size(); i += 3) {
    const auto byte = [&](std::size_t k) { return k < words.size() ? static_cast<unsigned char>(words[k]) : 0u; };
    const unsigned n = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    // With one byte left, i+2 is past the end, so two digits and two '=' are written; with two
    // left, three digits and one '='.
    for (std::size_t d = 0; d < 4; ++d) base64 += i + d <= words.size() ? digits[(n >> (18 - 6 * d)) & 63] : '=';
    // A line break after every 19 groups gives lines of 76 characters.
    if ((i / 3 + 1) % 19 == 0) base64 += "\r\n";
  }
  struct Case {
    std::string name;
    std::string part;
    std::string text;  // the start of the body expected
  };
  const Case cases[] = {
      {"as it stands", "\r\n" + words, words},
      {"base64", "Content-Transfer-Encoding: base64\r\n\r\n" + base64, words},
      // One byte that is no UTF-8, far past what is kept, makes all of it Latin-1.
      {"not UTF-8 at its end", "\r\n" + words + "\xFF",
       [&] {
         std::string latin1;
         // Each of the first max_body_bytes bytes becomes one character, read as Latin-1, so this
         // expected text is longer than what can be kept.
         for (const char c : words.substr(0, max_body_bytes)) util::append_utf8(latin1, static_cast<unsigned char>(c));
         return latin1;
       }()},
  };
  for (const Case& c : cases) {
    const auto r = extract(head + c.part + "\r\n--b--\r\n");
    ASSERT_TRUE(r) << c.name << ": " << error_json(r);
    // The Subject is cut to exactly max_header_value_bytes in every case, as in a header section.
    EXPECT_EQ(r->headers.at(H::subject).front().size(), max_header_value_bytes) << c.name;
    ASSERT_TRUE(r->body) << c.name;
    // The cut falls on a character boundary, so up to three bytes below the limit may stay unused,
    // and what is kept must be a prefix of the expected text.
    EXPECT_GE(r->body->size(), max_body_bytes - 3) << c.name;
    EXPECT_LE(r->body->size(), max_body_bytes) << c.name;
    EXPECT_TRUE(c.text.starts_with(*r->body)) << c.name;
  }
}

TEST(Extract, AnAddressListNotReadWholeIsNoList) {
  // A value cut at the limit, or one left out past the message's share of
  // header values, is never read as the list it would be: the addresses
  // after the cut, or the one cut in two, are not the message's.
  const auto list = [](std::size_t bytes, bool angle) {
    std::string out;
    for (std::size_t i = 0; out.size() < bytes; ++i) {
      const std::string address = "u" + std::to_string(1'000'000 + i) + "@example.org";
      out += (out.empty() ? "" : ", ") + (angle ? "U <" + address + ">" : address);
    }
    return out.substr(0, bytes);
  };
  const std::string date = "Date: Mon, 1 Jan 2024 10:00:00 +0000\r\n";
  std::string share;  // values that fill the message's share of header values
  // Fillers are added until the text passes max_header_bytes by more than one value, so a header
  // written after them is expected past the message's share.
  while (share.size() < max_header_bytes + max_header_value_bytes) {
    share += "X-Feedback-ID: " + std::string(max_header_value_bytes - 1, 'f') + "\r\n";
  }
  // Both reasons name their limit in bytes, so they are built from the constants.
  const std::string cut_reason = "a value longer than the " + std::to_string(max_header_value_bytes) +
                                 " bytes read of one, so its list is incomplete";
  const std::string left_out_reason = "a value past the " + std::to_string(max_header_bytes) +
                                      " bytes read of a message's headers, so the list is incomplete";
  struct Case {
    std::string name;
    std::string headers;
    std::string reason;  // of the address_parse error; empty: the list is read
  };
  const Case cases[] = {
      {"bare addresses past the limit",
       date + "From: a@b.org\r\nTo: " + list(max_header_value_bytes + 30, false) + "\r\n", cut_reason},
      {"angle addresses past the limit",
       date + "From: a@b.org\r\nTo: " + list(max_header_value_bytes + 30, true) + "\r\n", cut_reason},
      {"a From past the limit", date + "From: " + list(2 * max_header_value_bytes, false) + "\r\n", cut_reason},
      {"a To at the limit is whole", date + "From: a@b.org\r\nTo: " + list(max_header_value_bytes, false) + "\r\n", ""},
      {"a To left out past the share", date + "From: a@b.org\r\n" + share + "To: me@example.org\r\n", left_out_reason},
      {"a From left out past the share", date + share + "From: a@b.org\r\n", left_out_reason},
  };
  for (const Case& c : cases) {
    // Each case runs as a header section and as a whole message, and both must give the same
    // result.
    for (const bool whole : {false, true}) {
      const std::string bytes = c.headers + "\r\n";
      const auto r = whole ? extract(bytes) : extract_slice(FetchedMessage{42, std::nullopt, bytes, {}}, "INBOX");
      // An empty reason means the list must be read: its last address must be the text right
      // before the line end, so nothing after it was dropped.
      if (c.reason.empty()) {
        ASSERT_TRUE(r) << c.name << ": " << error_json(r);
        ASSERT_TRUE(r->to) << c.name;
        const auto& last = std::get<SingleAddress>(r->to->back()).address;
        EXPECT_TRUE(c.headers.find(last + "\r\n") != std::string::npos) << c.name << ": " << last;
        continue;
      }
      ASSERT_FALSE(r) << c.name << (whole ? " (whole)" : "");
      const auto* bad = std::get_if<AddressParse>(&r.error());
      ASSERT_TRUE(bad) << c.name << ": " << error_json(r);
      EXPECT_EQ(bad->details.reason, c.reason) << c.name;
    }
  }
}

TEST(Extract, FixtureHeadersAreTopLevelOnly) {
  // Subject, From, To and Date come from the top-level header block, decoded, with Date moved to
  // UTC.
  const auto alternative = extract(fixture("alternative.eml"));
  ASSERT_TRUE(alternative) << error_json(alternative);
  EXPECT_EQ(alternative->headers.at(H::subject), std::vector<std::string>{"Best\xC3\xA4tige dein Konto"});
  EXPECT_EQ(show(alternative->from), "Shop K\xC3\xB6ln <noreply@Shop.Example>");
  EXPECT_EQ(show(*alternative->to), "J\xC3\xBCrgen <juergen@home.example>");
  EXPECT_EQ(alternative->date.to_rfc3339_z(), "2024-03-05T07:15:00Z");

  // The List-Id of a nested part's header block is not the message's.
  const auto nested = extract(fixture("nested.eml"));
  ASSERT_TRUE(nested) << error_json(nested);
  EXPECT_FALSE(nested->headers.contains(H::list_id));
}

TEST(Extract, SectionsFlagsAndUnreadableBytes) {
  const std::string headers = crlf("Date: Mon, 1 Jan 2024 10:00:00 +0000\nFrom: header@x.org\n\n");
  const std::string whole = fixture("alternative.eml");

  // The whole message wins over the header section.
  const auto both = extract_slice(FetchedMessage{7, whole, headers, {}}, "Archive/2024");
  ASSERT_TRUE(both) << error_json(both);
  EXPECT_EQ(both->uid, 7u);
  EXPECT_EQ(both->mailbox, "Archive/2024");
  // Only the whole message can give a body, so its presence shows which one was read; uid and
  // mailbox pass through unchanged.
  EXPECT_TRUE(both->body);

  // With neither section there is nothing to read, which is its own error; empty bytes and a first
  // line without a colon are parse errors.
  EXPECT_EQ(error_json(extract_slice(FetchedMessage{7, std::nullopt, std::nullopt, {}}, "INBOX")),
            R"({"type":"no_body"})");
  EXPECT_EQ(error_json(extract("")), R"({"type":"parse","details":"no message header could be read"})");
  EXPECT_EQ(error_json(extract("no colon in this line\r\n\r\n")),
            R"({"type":"parse","details":"no message header could be read"})");

  MessageFlags flags;
  // message_flag keeps only draft, answered and deleted, matched in any letter case but only with
  // the backslash; \Seen, $Forwarded and a bare Draft map to nothing.
  for (const std::string_view f : {"\\Seen", "\\draft", "\\ANSWERED", "$Forwarded", "\\Deleted", "Draft"}) {
    if (const auto kept = message_flag(f)) flags.insert(*kept);
  }
  MessageFlags expected;
  expected.insert(MessageFlag::draft);
  expected.insert(MessageFlag::answered);
  expected.insert(MessageFlag::deleted);
  EXPECT_EQ(flags, expected);
  // The flags pass through to the slice unchanged.
  const auto flagged = extract(headers, flags);
  ASSERT_TRUE(flagged);
  EXPECT_EQ(flagged->flags, expected);
}

// Both fetch workers extract at the same time, each on its own thread.
TEST(Extract, ThreadsExtractSideBySide) {
  const std::string message = fixture("alternative.eml");
  const auto reference = extract(message);
  ASSERT_TRUE(reference);
  std::atomic<int> mismatches{0};
  {
    // The jthreads join when this block ends, so every extraction has finished before mismatches
    // is read.
    std::vector<std::jthread> threads;
    // Four threads each extract the same message 200 times and compare headers, body and From with
    // a result made beforehand on this thread; each difference is counted in the atomic.
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 200; ++i) {
          const auto r = extract(message);
          if (!r || r->headers != reference->headers || r->body != reference->body ||
              show(r->from) != show(reference->from)) {
            ++mismatches;
          }
        }
      });
    }
  }
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace vantory::email_inbox::message
