// The connection against a scripted server: what real servers rarely do
// (close at once, greet with BYE, answer BAD, stay silent, send a huge
// literal, fail LOGOUT) and the exact bytes the client sends.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "scripted_server.h"
#include "vantory/email_inbox/imap/connection.h"
#include "vantory/util/json/mapping.h"

namespace vantory::email_inbox::imap {
namespace {

using namespace std::chrono_literals;
using ::vantory::imap::testing::Peer;
using ::vantory::imap::testing::ScriptedServer;

constexpr std::string_view greeting = "* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] ready\r\n";
const ConnectOptions quick{.timeouts = {.connect = 2s, .response = 300ms}};

ImapConfig config_for(std::uint16_t port, std::string password = "secret", std::string username = "user") {
  return ImapConfig{"127.0.0.1", port, std::move(username), std::move(password), TlsMode::plain};
}

template <class E>
std::string json_of(const E& error) {
  return util::json::to_text(error).value();
}

// Greets and accepts the login, as every server of the later tests does.
void greet_and_log_in(Peer& peer) {
  peer.send(greeting);
  peer.answer("OK logged in");
}

ImapConnection connected(const ScriptedServer& server) {
  auto c = ImapConnection::connect_and_login(config_for(server.port()), quick);
  if (!c) throw std::runtime_error("login failed: " + json_of(c.error()));
  return std::move(c).value();
}

TEST(ImapConnection, LoginFailuresAreToldApart) {
  struct Case {
    std::string name;
    ScriptedServer::Script script;
    std::string expected;
  };
  const std::string closed = R"({"type":"imap_protocol","details":{"type":"closed"}})";
  const Case cases[] = {
      {"closes after accepting", [](Peer&) {}, closed},
      // BYE is taken as the greeting; the login then finds the session closed.
      {"greets with BYE", [](Peer& p) { p.send("* BYE too many connections\r\n"); p.wait_for_close(); }, closed},
      {"closes during LOGIN", [](Peer& p) { p.send(greeting); p.line(); }, closed},
      {"answers LOGIN with NO", [](Peer& p) { p.send(greeting); p.answer("NO [AUTHENTICATIONFAILED] wrong"); },
       R"({"type":"invalid_credentials"})"},
      {"answers LOGIN with BAD", [](Peer& p) { p.send(greeting); p.answer("BAD Error in IMAP command"); },
       R"({"type":"imap_protocol","details":{"type":"command","details":{"command":"LOGIN","reason":"bad response: Error in IMAP command"}}})"},
      {"says nothing", [](Peer& p) { p.wait_for_close(); },
       R"j({"type":"missing_greeting","details":"Connection timed out (os error 110)"})j"},
      {"greets with something else", [](Peer& p) { p.send("hello there\r\n"); p.wait_for_close(); },
       R"({"type":"missing_greeting","details":"unparsable response: unknown status at byte 11"})"},
      {"never answers LOGIN", [](Peer& p) { p.send(greeting); p.wait_for_close(); },
       R"j({"type":"imap_protocol","details":{"type":"command","details":{"command":"LOGIN","reason":"I/O error: Connection timed out (os error 110)"}}})j"},
      {"ends LOGIN with BYE", [](Peer& p) { p.send(greeting); p.line(); p.send("* BYE shutting down\r\n"); },
       closed},
      {"answers with a huge literal",
       [](Peer& p) { p.send(greeting); p.line(); p.send("* OK {67108865}\r\n"); p.wait_for_close(); },
       R"({"type":"imap_protocol","details":{"type":"command","details":{"command":"LOGIN","reason":"unparsable response: literal of more than 67108864 bytes"}}})"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.script);
    auto r = ImapConnection::connect_and_login(config_for(server.port()), quick);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(json_of(r.error()), c.expected) << c.name;
  }
}

TEST(ImapConnection, SendsUserNameAndPasswordAsQuotedStrings) {
  std::string login;
  ScriptedServer server([&](Peer& p) {
    p.send(greeting);
    login = p.answer("OK logged in");
    p.answer("OK bye", "* BYE logging out\r\n");
  });
  auto c = ImapConnection::connect_and_login(config_for(server.port(), "p\"a\\ss", "m\u00e9 \"x\""), quick);
  ASSERT_TRUE(c) << json_of(c.error());
  EXPECT_TRUE(std::move(*c).logout());
  server.finish();
  EXPECT_EQ(login, "LOGIN \"m\u00e9 \\\"x\\\"\" \"p\\\"a\\\\ss\"");
}

TEST(ImapConnection, RefusesLineBreaksWithoutSendingThemOrQuotingThem) {
  const std::pair<std::string, std::string> credentials[] = {
      {"user", "pass\r\nA1 DELETE INBOX"},
      {"user", "pa\nss"},
      {"us\rer", "secret"},
      {"user", std::string("pa\0ss", 5)},
  };
  for (const auto& [user, password] : credentials) {
    ScriptedServer server([](Peer& p) { p.send(greeting); p.wait_for_close(); });
    auto r = ImapConnection::connect_and_login(config_for(server.port(), password, user), quick);
    ASSERT_FALSE(r);
    EXPECT_EQ(json_of(r.error()),
              R"({"type":"imap_protocol","details":{"type":"command","details":{"command":"LOGIN","reason":"invalid argument: a quoted string cannot hold a line break or NUL"}}})");
    EXPECT_EQ(server.finish(), "");
  }
}

TEST(ImapConnection, NeverSendsLoginWhereTheServerDisablesIt) {
  // The greeting names no capabilities: the client asks before logging in.
  ScriptedServer server([](Peer& p) {
    p.send("* OK ready\r\n");
    p.answer("OK listed", "* CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED\r\n");
    p.wait_for_close();
  });
  auto r = ImapConnection::connect_and_login(config_for(server.port()), quick);
  ASSERT_FALSE(r);
  EXPECT_EQ(json_of(r.error()),
            R"({"type":"imap_protocol","details":{"type":"command","details":{"command":"LOGIN","reason":"the server does not accept LOGIN on this connection (LOGINDISABLED); use TLS"}}})");
  EXPECT_EQ(server.finish(), "a1 CAPABILITY\r\n");
}

TEST(ImapConnection, KeepsThePasswordOutOfAServerEcho) {
  ScriptedServer server([](Peer& p) {
    p.send(greeting);
    p.answer("BAD unknown command LOGIN \"user\" \"hunter2\"");
  });
  auto r = ImapConnection::connect_and_login(config_for(server.port(), "hunter2"), quick);
  ASSERT_FALSE(r);
  const std::string text = json_of(r.error());
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
  EXPECT_NE(text.find("bad response: unknown command LOGIN"), std::string::npos) << text;
}

TEST(ImapConnection, StreamAndResolverFailures) {
  auto refused = ImapConnection::connect_and_login(config_for(::vantory::imap::testing::closed_port()), quick);
  ASSERT_FALSE(refused);
  EXPECT_EQ(json_of(refused.error()), R"j({"type":"stream_not_opened","details":"Connection refused (os error 111)"})j");

  auto unknown = ImapConnection::connect_and_login(
      ImapConfig{"nowhere.invalid", 993, "user", "secret", TlsMode::tls_implicit}, quick);
  ASSERT_FALSE(unknown);
  const auto* not_resolved = std::get_if<AddressNotResolved>(&unknown.error());
  ASSERT_NE(not_resolved, nullptr) << json_of(unknown.error());
  EXPECT_EQ(not_resolved->details.address, "nowhere.invalid:993");
  ASSERT_TRUE(not_resolved->details.reason);
  EXPECT_EQ(json_of(unknown.error()), R"({"type":"address_not_resolved","details":{"address":"nowhere.invalid:993","reason":")" +
                                          *not_resolved->details.reason + "\"}}");

  // A server that never starts the TLS handshake.
  ScriptedServer silent([](Peer& p) { p.wait_for_close(); });
  ImapConfig tls = config_for(silent.port());
  tls.tls_mode = TlsMode::tls_implicit;
  auto timed_out = ImapConnection::connect_and_login(tls, quick);
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(json_of(timed_out.error()), R"j({"type":"tls","details":"Connection timed out (os error 110)"})j");
}

TEST(ImapConnection, AStopRequestEndsAWaitAtOnce) {
  // The stop comes once the server has the connection: the client is then
  // waiting for the greeting, or (on a busy machine) just finishing its
  // connect; either wait ends at once, as cancelled.
  std::stop_source stop;
  ScriptedServer server([&](Peer& p) {
    stop.request_stop();
    p.wait_for_close();
  });
  const auto started = std::chrono::steady_clock::now();
  auto r = ImapConnection::connect_and_login(config_for(server.port()),
                                             ConnectOptions{.timeouts = {}, .stop = stop.get_token()});
  ASSERT_FALSE(r);
  const std::string error = json_of(r.error());
  EXPECT_TRUE(error == R"j({"type":"missing_greeting","details":"Operation canceled (os error 125)"})j" ||
              error == R"j({"type":"stream_not_opened","details":"Operation canceled (os error 125)"})j")
      << error;
  EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);  // the default wait would be 120 s
}

TEST(ImapConnection, LogoutFailuresAreReported) {
  struct Case {
    std::string name;
    ScriptedServer::Script script;
    std::string reason;
  };
  const Case cases[] = {
      {"NO", [](Peer& p) { greet_and_log_in(p); p.answer("NO not now"); }, "no response: not now"},
      {"BAD", [](Peer& p) { greet_and_log_in(p); p.answer("BAD what"); }, "bad response: what"},
      {"close without completion", [](Peer& p) { greet_and_log_in(p); p.line(); p.send("* BYE bye\r\n"); },
       "connection lost"},
      {"silence", [](Peer& p) { greet_and_log_in(p); p.wait_for_close(); },
       "I/O error: Connection timed out (os error 110)"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.script);
    auto r = connected(server).logout() ;
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(json_of(r.error()),
              R"({"type":"imap_protocol","details":{"type":"command","details":{"command":"LOGOUT","reason":")" +
                  c.reason + "\"}}}")
        << c.name;
  }
}

TEST(ImapConnection, AfterTheServerSaysByeNothingMoreIsSent) {
  ScriptedServer server([](Peer& p) {
    greet_and_log_in(p);
    p.line();
    p.send("* LIST () \".\" INBOX\r\n* BYE server shutting down\r\n");
    p.wait_for_close();
  });
  auto c = connected(server);
  auto listed = c.get_mailbox_names({});
  ASSERT_FALSE(listed);
  EXPECT_EQ(json_of(listed.error()),
            R"({"type":"command","details":{"command":"LIST","reason":"connection lost"}})");
  EXPECT_TRUE(std::move(c).logout());
  EXPECT_EQ(server.finish(), "a1 LOGIN \"user\" \"secret\"\r\na2 LIST \"\" *\r\n");
}

TEST(ImapConnection, ListingAndCountingFailuresNameTheCommand) {
  const std::string listing =
      "* LIST (\\HasNoChildren) \".\" INBOX\r\n"
      "* LIST (\\HasNoChildren) \"/\" \"Say \\\"hi\\\"\"\r\n"
      "* LIST () \"/\" {11}\r\nline\r\nbreak\r\n"
      "* LIST () \"/\" After\r\n";
  struct Case {
    std::string name;
    ScriptedServer::Script script;
    std::string expected;
    std::string sent;  // after LOGIN
  };
  const Case cases[] = {
      {"LIST answered BAD", [](Peer& p) { greet_and_log_in(p); p.answer("BAD no"); },
       R"({"type":"command","details":{"command":"LIST","reason":"bad response: no"}})", "a2 LIST \"\" *\r\n"},
      {"LIST times out", [](Peer& p) { greet_and_log_in(p); p.line(); p.wait_for_close(); },
       R"j({"type":"command","details":{"command":"LIST","reason":"I/O error: Connection timed out (os error 110)"}})j",
       "a2 LIST \"\" *\r\n"},
      {"EXAMINE answered NO",
       [&](Peer& p) {
         greet_and_log_in(p);
         p.answer("OK listed", listing);
         p.answer("OK [READ-ONLY] done", "* 3 EXISTS\r\n");
         p.answer("NO [NONEXISTENT] gone");
       },
       R"({"type":"command","details":{"command":"EXAMINE Say \"hi\"","reason":"no response: [NONEXISTENT] gone"}})",
       "a2 LIST \"\" *\r\na3 EXAMINE \"INBOX\"\r\na4 EXAMINE \"Say \\\"hi\\\"\"\r\n"},
      // A name with a line break cannot be quoted: nothing is sent for it.
      {"a name with a line break",
       [&](Peer& p) {
         greet_and_log_in(p);
         p.answer("OK listed", listing);
         p.answer("OK [READ-ONLY] done", "* 3 EXISTS\r\n");
         p.answer("OK [READ-ONLY] done", "* 2 EXISTS\r\n");
         p.wait_for_close();
       },
       "{\"type\":\"command\",\"details\":{\"command\":\"EXAMINE line\\r\\nbreak\",\"reason\":\"invalid argument: a "
       "quoted string cannot hold a line break or NUL\"}}",
       "a2 LIST \"\" *\r\na3 EXAMINE \"INBOX\"\r\na4 EXAMINE \"Say \\\"hi\\\"\"\r\n"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.script);
    {
      auto connection = connected(server);
      auto counted = connection.count_all_messages({});
      ASSERT_FALSE(counted) << c.name;
      EXPECT_EQ(json_of(counted.error()), c.expected) << c.name;
    }
    const std::string received = server.finish();
    EXPECT_EQ(received.substr(received.find("\r\n") + 2), c.sent) << c.name;
  }
}

TEST(ImapConnection, CountsWhatTheSelectionKeeps) {
  ScriptedServer server([](Peer& p) {
    greet_and_log_in(p);
    p.answer("OK listed",
             "* LIST (\\HasNoChildren) \".\" INBOX\r\n"
             "* LIST (\\NoSelect \\HasChildren) \".\" Archive\r\n"
             "* LIST (\\HasNoChildren \\Trash) \".\" Bin\r\n"
             "* LIST (\\HasNoChildren) \".\" Archive.2023\r\n"
             "* LIST (\\HasNoChildren) \".\" Empty\r\n");
    p.answer("OK [READ-ONLY] done", "* FLAGS (\\Seen)\r\n* 3 EXISTS\r\n* 0 RECENT\r\n");
    p.answer("OK [READ-ONLY] done", "* 4294967295 EXISTS\r\n");
    p.answer("OK [READ-ONLY] done");  // no EXISTS at all: none
    p.answer("OK bye", "* BYE logging out\r\n");
  });
  auto c = connected(server);
  EXPECT_EQ(c.count_all_messages({MailboxKind::trash}).value(), std::uint64_t{3} + 4294967295u);
  EXPECT_TRUE(std::move(c).logout());
}

TEST(ImapConnection, FetchGivesEachMessageWithItsUidFlagsAndBytes) {
  std::vector<std::string> commands;
  ScriptedServer server([&](Peer& p) {
    greet_and_log_in(p);
    commands.push_back(p.answer("OK done", "* SEARCH 9 3 7\r\n* SEARCH 3\r\n"));
    commands.push_back(p.answer(
        "OK done",
        "* 1 FETCH (UID 3 FLAGS (\\Seen \\draft \\ANSWERED) BODY[HEADER] {8}\r\nA: b\r\n\r\n)\r\n"
        "* 2 FETCH (FLAGS (\\Deleted $Junk) UID 7 BODY[HEADER] NIL)\r\n"
        "* 3 FETCH (FLAGS (\\Deleted))\r\n"));  // unsolicited, without UID
    commands.push_back(p.answer("OK done", "* 3 FETCH (UID 9 RFC822 {12}\r\nA: b\r\n\r\nbody)\r\n"));
    commands.push_back(p.answer("OK done", "* 3 FETCH (UID 9 FLAGS () BODY[] {12}\r\nA: b\r\n\r\nbody)\r\n"));
    commands.push_back(p.answer("NO [SERVERBUG] oops"));
  });
  auto c = connected(server);
  EXPECT_EQ(c.uid_search_all().value(), (std::vector<std::uint32_t>{3, 7, 9}));

  std::vector<FetchedMessage> got;
  const auto keep = [&](FetchedMessage&& m) { got.push_back(std::move(m)); };
  const std::uint32_t uids[] = {3, 7};
  ASSERT_TRUE(c.uid_fetch(uids, FetchItems::header, keep));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].uid, 3u);
  EXPECT_TRUE(got[0].flags.contains(MessageFlag::draft) && got[0].flags.contains(MessageFlag::answered));
  EXPECT_FALSE(got[0].flags.contains(MessageFlag::deleted));
  EXPECT_EQ(got[0].bytes, "A: b\r\n\r\n");
  EXPECT_EQ(got[1].uid, 7u);
  EXPECT_TRUE(got[1].flags.contains(MessageFlag::deleted));
  EXPECT_FALSE(got[1].bytes);
  EXPECT_FALSE(got[2].uid);

  got.clear();
  const std::uint32_t nine[] = {9};
  ASSERT_TRUE(c.uid_fetch(nine, FetchItems::rfc822, keep));
  ASSERT_TRUE(c.uid_fetch(nine, FetchItems::message, keep));
  ASSERT_EQ(got.size(), 2u);
  for (const auto& m : got) {
    EXPECT_EQ(m.bytes, "A: b\r\n\r\nbody");
    EXPECT_TRUE(m.flags.empty());
  }

  auto failed = c.uid_fetch(uids, FetchItems::message, keep);
  ASSERT_FALSE(failed);
  EXPECT_EQ(json_of(failed.error()),
            R"j({"type":"command","details":{"command":"UID FETCH 3,7 (FLAGS BODY.PEEK[])","reason":"no response: [SERVERBUG] oops"}})j");
  server.finish();
  EXPECT_EQ(commands, (std::vector<std::string>{"UID SEARCH ALL", "UID FETCH 3,7 (FLAGS BODY.PEEK[HEADER])",
                                                "UID FETCH 9 RFC822", "UID FETCH 9 (FLAGS BODY.PEEK[])",
                                                "UID FETCH 3,7 (FLAGS BODY.PEEK[])"}));
}

}  // namespace
}  // namespace vantory::email_inbox::imap
