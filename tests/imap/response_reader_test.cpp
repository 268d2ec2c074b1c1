#include <gtest/gtest.h>

#include "vantory/imap/response_reader.h"

namespace vantory::imap {
namespace {

// Everything a reader gives for `bytes` fed in pieces of `chunk` bytes;
// an error ends the list as a string.
struct Read {
  std::vector<Response> responses;
  std::optional<std::string> error;
};

Read read_all(std::string_view bytes, std::size_t chunk, ReaderLimits limits = {}) {
  ResponseReader reader(limits);
  Read out;
  for (std::size_t at = 0; at < bytes.size() && !out.error; at += chunk) {
    reader.feed(bytes.substr(at, chunk));
    while (auto next = reader.next()) {
      if (!*next) {
        out.error = next->error().message;
        break;
      }
      out.responses.push_back(std::move(*next).value());
    }
  }
  return out;
}

Response parsed(std::string_view frame) {
  auto r = parse_response(frame);
  EXPECT_TRUE(r) << frame << ": " << (r ? "" : r.error().message);
  return r ? std::move(r).value() : Response{OtherUntagged{"<error>"}};
}

// A status whose whole text came as `as_sent`.
StatusText status(Status s, std::string as_sent, std::string text, std::optional<ResponseCode> code = std::nullopt) {
  return StatusText{s, std::move(code), std::move(text), std::move(as_sent)};
}

// A session as Dovecot 2.3 answered it: greeting, LOGIN, LIST, EXAMINE,
// UID SEARCH, both UID FETCH forms and LOGOUT (mailbox names with quotes, a
// backslash and modified UTF-7; a \Noselect parent; a literal whose text
// looks like a literal announcement).
constexpr std::string_view dovecot_session =
    "* OK [CAPABILITY IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE IDLE LITERAL+ AUTH=PLAIN AUTH=LOGIN] Dovecot (Debian) ready.\r\n"
    "a1 OK [CAPABILITY IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE IDLE SORT LITERAL+ SPECIAL-USE] Logged in\r\n"
    "* LIST (\\HasNoChildren) \".\" spam\r\n"
    "* LIST (\\HasNoChildren) \".\" \"back\\\\slash\"\r\n"
    "* LIST (\\HasNoChildren \\Trash) \".\" Trash\r\n"
    "* LIST (\\HasNoChildren) \".\" \"Say \\\"hi\\\"\"\r\n"
    "* LIST (\\HasNoChildren) \".\" Caf&AOk-\r\n"
    "* LIST (\\Noselect \\HasChildren) \".\" Archive\r\n"
    "* LIST (\\HasNoChildren) \".\" \"Deleted Items\"\r\n"
    "a2 OK List completed (0.025 + 0.000 + 0.024 secs).\r\n"
    "* FLAGS (\\Answered \\Flagged \\Deleted \\Seen \\Draft)\r\n"
    "* OK [PERMANENTFLAGS ()] Read-only mailbox.\r\n"
    "* 2 EXISTS\r\n"
    "* 2 RECENT\r\n"
    "* OK [UIDVALIDITY 1797185371] UIDs valid\r\n"
    "a3 OK [READ-ONLY] Examine completed (0.002 + 0.000 + 0.002 secs).\r\n"
    "* SEARCH 1 2\r\n"
    "a4 OK Search completed (0.002 + 0.000 + 0.001 secs).\r\n"
    "* 1 FETCH (UID 1 FLAGS (\\Seen \\Recent) BODY[HEADER] {113}\r\n"
    "Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nFrom: Shop <news@shop.example>\r\nTo: alice@example.org\r\nSubject: Welcome\r\n\r\n"
    ")\r\n"
    "a5 OK Fetch completed (0.001 + 0.000 secs).\r\n"
    "* 2 FETCH (UID 2 RFC822 {81}\r\n"
    "Date: Tue, 2 Jan 2024 10:00:00 +0000\r\nFrom: a@b.example\r\nSubject: x\r\n\r\nBody {5}\r\n"
    ")\r\n"
    "a6 OK Fetch completed (0.001 + 0.000 secs).\r\n"
    "* BYE Logging out\r\n"
    "a7 OK Logout completed (0.001 + 0.000 secs).\r\n";

TEST(ResponseReader, ReadsADovecotSessionInPiecesOfAnySize) {
  const auto whole = read_all(dovecot_session, dovecot_session.size());
  ASSERT_FALSE(whole.error) << *whole.error;
  ASSERT_EQ(whole.responses.size(), 24u);

  const auto& greeting = std::get<UntaggedStatus>(whole.responses[0]).status;
  EXPECT_EQ(greeting.code->name, "CAPABILITY");
  EXPECT_EQ(greeting.text, "Dovecot (Debian) ready.");
  EXPECT_EQ(std::get<Tagged>(whole.responses[1]).tag, "a1");
  EXPECT_EQ(std::get<Mailbox>(whole.responses[3]).name, "back\\slash");
  EXPECT_EQ(std::get<Mailbox>(whole.responses[4]), (Mailbox{{"\\HasNoChildren", "\\Trash"}, '.', "Trash"}));
  EXPECT_EQ(std::get<Mailbox>(whole.responses[5]).name, "Say \"hi\"");
  EXPECT_EQ(std::get<Mailbox>(whole.responses[6]).name, "Caf&AOk-");
  EXPECT_TRUE(std::get<Mailbox>(whole.responses[7]).has_attribute("\\NoSelect"));
  EXPECT_EQ(std::get<Mailbox>(whole.responses[8]).name, "Deleted Items");
  EXPECT_EQ(std::get<OtherUntagged>(whole.responses[10]).keyword, "FLAGS");
  EXPECT_EQ(std::get<Exists>(whole.responses[12]).count, 2u);
  EXPECT_EQ(std::get<OtherUntagged>(whole.responses[13]).keyword, "RECENT");
  EXPECT_EQ(std::get<SearchResult>(whole.responses[16]).numbers, (std::vector<std::uint32_t>{1, 2}));
  const auto& header = std::get<FetchedMessage>(whole.responses[18]);
  EXPECT_EQ(header.uid, 1u);
  EXPECT_EQ(header.flags, (std::vector<std::string>{"\\Seen", "\\Recent"}));
  ASSERT_TRUE(header.header);
  EXPECT_EQ(header.header->size(), 113u);
  EXPECT_TRUE(header.header->ends_with("Subject: Welcome\r\n\r\n"));
  EXPECT_FALSE(header.message);
  const auto& full = std::get<FetchedMessage>(whole.responses[20]);
  EXPECT_EQ(full.uid, 2u);
  EXPECT_FALSE(full.flags);
  EXPECT_TRUE(full.message->ends_with("Body {5}\r\n"));
  EXPECT_EQ(std::get<UntaggedStatus>(whole.responses[22]).status.status, Status::bye);

  // Any split of the bytes gives the same responses: a CR and its LF, a
  // literal's announcement and its bytes may arrive apart.
  for (const std::size_t chunk : {1u, 2u, 3u, 7u, 64u, 113u}) {
    const auto pieces = read_all(dovecot_session, chunk);
    ASSERT_FALSE(pieces.error) << chunk;
    EXPECT_EQ(pieces.responses, whole.responses) << "pieces of " << chunk;
  }
}

TEST(ResponseReader, ReadsEveryResponseKind) {
  struct Case {
    std::string_view frame;
    Response expected;
  };
  const Case cases[] = {
      {"+ Ready for literal data\r\n", Continuation{"Ready for literal data"}},
      {"+\r\n", Continuation{""}},
      {"a3 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n",
       Tagged{"a3", status(Status::no, "[AUTHENTICATIONFAILED] Authentication failed.", "Authentication failed.",
                           ResponseCode{"AUTHENTICATIONFAILED", ""})}},
      {"A0001 ok [uidvalidity 3857529045] UIDs valid\r\n",
       Tagged{"A0001", status(Status::ok, "[uidvalidity 3857529045] UIDs valid", "UIDs valid",
                              ResponseCode{"UIDVALIDITY", "3857529045"})}},
      {"a9 BAD\r\n", Tagged{"a9", status(Status::bad, "", "")}},
      // Literals in the text are kept as they came, announcement and all.
      {"a4 NO [alert] a{3}\r\nbcd\r\n",
       Tagged{"a4", status(Status::no, "[alert] a{3}\r\nbcd", "a{3}\r\nbcd", ResponseCode{"ALERT", ""})}},
      {"* BYE Autologout; idle for too long\r\n",
       UntaggedStatus{status(Status::bye, "Autologout; idle for too long", "Autologout; idle for too long")}},
      {"* PREAUTH [ALERT] welcome back\r\n",
       UntaggedStatus{status(Status::preauth, "[ALERT] welcome back", "welcome back", ResponseCode{"ALERT", ""})}},
      {"* CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED\r\n", Capabilities{{"IMAP4rev1", "STARTTLS", "LOGINDISABLED"}}},
      {"* 23 EXISTS\r\n", Exists{23}},
      {"* 4294967295 exists\r\n", Exists{4294967295u}},
      {"* 5 EXPUNGE\r\n", OtherUntagged{"EXPUNGE"}},
      {"* STATUS blurdybloop (MESSAGES 231 UIDNEXT 44292)\r\n", OtherUntagged{"STATUS"}},
      // Mailbox names: NIL delimiter, quoted escapes, a literal, ']' and
      // modified UTF-7 in an atom, LIST-EXTENDED data after the name.
      {"* LIST () NIL Caf&AOk-\r\n", Mailbox{{}, std::nullopt, "Caf&AOk-"}},
      {"* LIST (\\Marked \\NoInferiors) \"/\" \"a \\\"b\\\" \\\\c\"\r\n",
       Mailbox{{"\\Marked", "\\NoInferiors"}, '/', "a \"b\" \\c"}},
      {"* LIST (\\HasNoChildren) \"\\\\\" {11}\r\nline\r\nbreak\r\n",
       Mailbox{{"\\HasNoChildren"}, '\\', "line\r\nbreak"}},
      {"* LIST (\\Junk) \".\" [Gmail]/Spam\r\n", Mailbox{{"\\Junk"}, '.', "[Gmail]/Spam"}},
      {"* LIST (\\Subscribed) \"/\" Inbox (\"CHILDINFO\" (\"SUBSCRIBED\"))\r\n",
       Mailbox{{"\\Subscribed"}, '/', "Inbox"}},
      {"* SEARCH\r\n", SearchResult{}},
      {"* SEARCH 2 84 882\r\n", SearchResult{{2, 84, 882}}},
      {"* SEARCH 1 7 (MODSEQ 917162500)\r\n", SearchResult{{1, 7}}},
      // FETCH: a literal holding ")" and line breaks, NIL, a partial
      // section, items passed over, no UID at all.
      {"* 1 FETCH (UID 1 FLAGS (\\Seen $Forwarded \\*) BODY[HEADER] {6}\r\na)\r\nb))\r\n",
       FetchedMessage{1, 1u, std::vector<std::string>{"\\Seen", "$Forwarded", "\\*"}, "a)\r\nb)", std::nullopt}},
      {"* 2 FETCH (BODY[] NIL UID 9)\r\n", FetchedMessage{2, 9u, std::nullopt, std::nullopt, std::nullopt}},
      {"* 3 FETCH (UID 4 BODY[]<0> \"ab\\\"c\" FLAGS ())\r\n",
       FetchedMessage{3, 4u, std::vector<std::string>{}, std::nullopt, "ab\"c"}},
      {"* 4 FETCH (RFC822.SIZE 44 INTERNALDATE \"17-Jul-1996 02:44:25 -0700\" MODSEQ (12) "
       "BODYSTRUCTURE ((\"TEXT\" \"PLAIN\" (\"CHARSET\" \"US-ASCII\") NIL NIL \"7BIT\" 3 1) \"MIXED\") "
       "BODY[HEADER.FIELDS (DATE FROM)] {2}\r\nxy BINARY[1] ~{1}\r\nz uid 5)\r\n",
       FetchedMessage{4, 5u, std::nullopt, std::nullopt, std::nullopt}},
      {"* 5 FETCH (FLAGS (\\Deleted))\r\n", FetchedMessage{5, std::nullopt, std::vector<std::string>{"\\Deleted"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parsed(c.frame), c.expected) << c.frame;
    // The reader frames each the same way, literals included.
    const auto r = read_all(c.frame, 1);
    ASSERT_FALSE(r.error) << c.frame;
    ASSERT_EQ(r.responses.size(), 1u) << c.frame;
  }
}

TEST(ResponseReader, RefusesWhatIsNoResponse) {
  const std::string_view cases[] = {
      "* 1 FETCH (UID 4294967296)\r\n",  // beyond 32 bits
      "* 1 FETCH (UID x)\r\n",
      "* 1 FETCH (UID 1\r\n",  // unclosed list
      "* 1 FETCH (UID 1) extra\r\n",
      "* 1 FETCH (UID 1  FLAGS ())\r\n",  // two spaces
      "* 1 FETCH (BODY[HEADER {1}\r\nx)\r\n",
      "* 9 EXISTS now\r\n",
      "* LIST (\\X) \"ab\" x\r\n",      // delimiter of two characters
      "* LIST () \".\" \"a\\qb\"\r\n",  // escape of something else
      "* LIST () \".\" \"open\r\n",
      "* LIST () \".\"\r\n",
      "* SEARCH 1 two\r\n",
      "* OK [ALERT unterminated\r\n",
      "a1 MAYBE later\r\n",
      "a1 BYE now\r\n",  // BYE only untagged
      "a1\r\n",
      "*\r\n",
      "\r\n",
      "* 1 FETCH (RFC822 {9}\r\nab)\r\n",  // literal beyond the response
      "* 1 FETCH (RFC822 {99999999999999999999999}\r\nab)\r\n",
      "a1 OK no line end",
  };
  for (const std::string_view frame : cases) {
    const auto r = parse_response(frame);
    EXPECT_FALSE(r) << frame;
    // The message says where, never what.
    if (!r) {
      EXPECT_NE(r.error().message.find(" at byte "), std::string::npos) << r.error().message;
    }
  }
}

TEST(ResponseReader, CapsLiteralsAndLines) {
  // A literal beyond the cap is refused at its announcement, before any
  // of its bytes arrive.
  const auto huge = read_all("* 1 FETCH (UID 1 BODY[] {67108865}\r\n", 1);
  EXPECT_EQ(huge.error, "literal of more than 67108864 bytes");
  EXPECT_EQ(read_all("* 1 FETCH (BODY[] {99999999999999999999999}\r\n", 5).error,
            "literal of more than 67108864 bytes");
  EXPECT_FALSE(read_all("* 1 FETCH (UID 1 BODY[] {67108864}\r\n", 1).error);

  const ReaderLimits small{.max_literal = 8, .max_line = 32};
  EXPECT_FALSE(read_all("* 1 FETCH (RFC822 {8}\r\n12345678)\r\n", 3, small).error);
  EXPECT_EQ(read_all("* 1 FETCH (RFC822 {9}\r\n123456789)\r\n", 3, small).error, "literal of more than 8 bytes");
  // A line without an end is refused once it passes the cap, not when it ends.
  EXPECT_EQ(read_all(std::string(33, 'x'), 1, small).error, "response line longer than 32 bytes");
  // Line bytes around literals add up.
  EXPECT_EQ(read_all("* 1 FETCH (UID 1 RFC822 {1}\r\nx FLAGS (\\Seen \\Draft))\r\n", 64, small).error,
            "response line longer than 32 bytes");

  // After a cap is passed the reader cannot tell where responses end.
  ResponseReader reader(small);
  reader.feed(std::string(40, 'x') + "\r\n* 1 EXISTS\r\n");
  ASSERT_TRUE(reader.next().has_value());
  const auto again = reader.next();
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(*again);
}

TEST(ResponseReader, CapsAWholeResponseWithItsLiterals) {
  // Each literal and each line within its own cap; together too many.
  const ReaderLimits small{.max_literal = 8, .max_line = 64, .max_response = 64};
  const std::string two = "* 1 FETCH (RFC822 {8}\r\n12345678 BODY[HEADER] {8}\r\n12345678)\r\n";
  EXPECT_FALSE(read_all(two, 1, small).error);
  EXPECT_EQ(
      read_all(two + "* 2 FETCH (RFC822 {8}\r\n12345678 BODY[HEADER] {8}\r\n12345678 BODY[] {8}\r\n", 1, small).error,
      "response longer than 64 bytes");
  // Lines after the literals count as well.
  EXPECT_EQ(
      read_all("* 1 FETCH (RFC822 {8}\r\n12345678 BODY[HEADER] {8}\r\n12345678 FLAGS (\\Seen \\Draft))\r\n", 5, small)
          .error,
      "response longer than 64 bytes");

  // A server that sends literal after literal: refused at the announcement
  // of the one that would pass the cap, before its bytes come, and nothing
  // is held from then on, whatever else arrives.
  ResponseReader reader(small);
  reader.feed("* OK {8}\r\n");
  std::optional<Result<Response, ParseError>> refused;
  for (int i = 0; i < 100 && !refused; ++i) {
    EXPECT_FALSE(reader.next().has_value());
    reader.feed("12345678");
    EXPECT_FALSE(reader.next().has_value());
    reader.feed("{8}\r\n");
    refused = reader.next();
    EXPECT_LE(reader.partial_size(), small.max_response);
  }
  ASSERT_TRUE(refused.has_value());
  ASSERT_FALSE(*refused);
  EXPECT_EQ(refused->error().message, "response longer than 64 bytes");
  for (int i = 0; i < 100; ++i) reader.feed("12345678{8}\r\n");
  EXPECT_EQ(reader.partial_size(), 0u);
  EXPECT_FALSE(*reader.next());
}

TEST(ResponseReader, GoesOnAfterAResponseThatDoesNotParse) {
  const auto r = [] {
    ResponseReader reader;
    reader.feed("* 1 FETCH (UID x)\r\n* 3 EXISTS\r\n");
    std::vector<bool> parsed;
    while (auto next = reader.next()) parsed.push_back(static_cast<bool>(*next));
    return parsed;
  }();
  EXPECT_EQ(r, (std::vector<bool>{false, true}));
}

TEST(ResponseReader, HoldsOnlyWhatIsIncomplete) {
  ResponseReader reader;
  reader.feed("* 1 EXISTS\r\n* 2 EXI");
  EXPECT_TRUE(reader.next().has_value());
  EXPECT_FALSE(reader.next().has_value());
  EXPECT_TRUE(reader.has_partial());
  reader.feed("STS\r\n");
  EXPECT_EQ(std::get<Exists>(reader.next()->value()).count, 2u);
  EXPECT_FALSE(reader.has_partial());
}

}  // namespace
}  // namespace vantory::imap
