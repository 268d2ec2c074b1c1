// The client against a scripted server: responses arriving byte by byte,
// capabilities, and what closes a session.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "scripted_server.h"
#include "vantory/imap/client.h"
#include "vantory/imap/connect.h"

namespace vantory::imap {
namespace {

using namespace std::chrono_literals;
using testing::Peer;
using testing::ScriptedServer;

// Short, so a silent server is found out in seconds; long enough that a
// server that answers always does so in time on a loaded machine.
const Timeouts quick{.connect = 3s, .response = 2s};

// Throws rather than returning, so a test that cannot connect stops at once. The Client takes the
// stream over and uses the short `quick` limits for every wait.
Client connect_to(const ScriptedServer& server) {
  auto stream = open_stream(Endpoint{"127.0.0.1", server.port(), Security::plain}, quick);
  if (!stream) throw std::runtime_error("no connection");
  return Client(std::move(*stream), quick);
}

// Sends `bytes` one at a time, so that every response arrives in pieces.
void trickle(Peer& peer, std::string_view bytes) {
  // A one-character view of each byte means that a CR and its LF, and a literal's announcement and
  // its bytes, always arrive in separate sends.
  for (const char c : bytes) peer.send(std::string_view(&c, 1));
}

// Between responses the script reads one command line, so no response is sent before the command
// it answers.
TEST(ImapClient, ReadsResponsesThatArriveInPieces) {
  ScriptedServer server([](Peer& p) {
    trickle(p, "* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] hi\r\n");
    p.line();
    trickle(p, "a1 OK [CAPABILITY IMAP4rev1 SPECIAL-USE MOVE] in\r\n");
    p.line();
    trickle(p, "* 4 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\na2 OK [READ-WRITE] selected\r\n");
    p.line();
    // The literal {13} covers "A: b\r\n\r\n{3}\r\n" (4 + 2 + 2 + 3 + 2 bytes), so the inner {3} is
    // message text and not an announcement.
    trickle(p, "* 1 FETCH (UID 8 BODY[] {13}\r\nA: b\r\n\r\n{3}\r\n)\r\na3 OK done\r\n");
    p.line();
    // BYE comes before a4's completion; LOGOUT must still succeed and leave the session closed.
    trickle(p, "* BYE bye\r\na4 OK done\r\n");
  });
  Client client = connect_to(server);
  ASSERT_TRUE(client.read_greeting());
  // A lower-case query is expected to match the upper-case AUTH=PLAIN announced in the greeting.
  EXPECT_TRUE(client.has_capability("auth=plain"));
  ASSERT_TRUE(client.login("u", "p"));
  // The completion of LOGIN announces the capabilities after login.
  EXPECT_TRUE(client.has_capability("MOVE"));
  // The list announced after LOGIN replaces the greeting's list rather than adding to it.
  EXPECT_FALSE(client.has_capability("AUTH=PLAIN"));
  EXPECT_EQ(client.select("INBOX").value().exists, 4u);
  std::vector<FetchedMessage> got;
  ASSERT_TRUE(client.uid_fetch("8", "BODY.PEEK[]", [&](FetchedMessage&& m) { got.push_back(std::move(m)); }));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, "A: b\r\n\r\n{3}\r\n");
  EXPECT_TRUE(client.logout());
  EXPECT_TRUE(client.is_closed());
  // `finish` joins the script thread and returns every byte it received: tags run a1 to a4, and
  // strings are sent quoted.
  EXPECT_EQ(server.finish(),
            "a1 LOGIN \"u\" \"p\"\r\na2 SELECT \"INBOX\"\r\na3 UID FETCH 8 BODY.PEEK[]\r\na4 LOGOUT\r\n");
}

// Each case answers the first command with something that fits no command in progress; the client
// must fail with the listed kind and close.
TEST(ImapClient, ClosesTheSessionOnWhatCannotBeFollowed) {
  struct Case {
    std::string name;
    std::string answer;  // to the first command
    ErrorKind kind;
  };
  const Case cases[] = {
      {"completion of another command", "a7 OK done\r\n", ErrorKind::unparsable},
      {"continuation request", "+ go on\r\n", ErrorKind::unparsable},
      {"no response at all", "hello\r\n", ErrorKind::unparsable},
      {"BYE", "* BYE going down\r\n", ErrorKind::connection_lost},
  };
  for (const auto& c : cases) {
    ScriptedServer server([&](Peer& p) {
      p.send("* OK hi\r\n");
      p.line();
      p.send(c.answer);
      // Keeps the connection open, so the client's own close is what ends the script.
      p.wait_for_close();
    });
    Client client = connect_to(server);
    ASSERT_TRUE(client.read_greeting());
    auto listed = client.list_all();
    ASSERT_FALSE(listed) << c.name;
    EXPECT_EQ(listed.error().kind, c.kind) << c.name;
    EXPECT_TRUE(client.is_closed()) << c.name;
    // Nothing more is sent, and the logout of a closed session succeeds.
    EXPECT_EQ(client.examine("INBOX").error().kind, ErrorKind::connection_lost);
    EXPECT_TRUE(client.logout()) << c.name;
    // Without this, the script's `wait_for_close` would block `finish` until its poll gave up.
    client = Client(nullptr);  // closes the connection
    EXPECT_EQ(server.finish(), "a1 LIST \"\" *\r\n") << c.name;
  }
}

// NO and BAD fail only the command they answer; a later command on the same session still works.
TEST(ImapClient, KeepsTheSessionAfterNoAndBad) {
  ScriptedServer server([](Peer& p) {
    p.send("* OK hi\r\n");
    p.answer("NO [NONEXISTENT] no such mailbox");
    p.answer("BAD unknown");
    // The untagged SEARCH goes out before the completion, and its numbers are expected in the
    // server's order, 3 then 1, not sorted.
    p.answer("OK found", "* SEARCH 3 1\r\n");
  });
  Client client = connect_to(server);
  ASSERT_TRUE(client.read_greeting());
  // The whole Error is compared: kind `no` and the text with its response code in brackets.
  EXPECT_EQ(client.examine("x").error(), (Error{ErrorKind::no, "[NONEXISTENT] no such mailbox"}));
  EXPECT_EQ(client.examine("y").error().display(), "bad response: unknown");
  EXPECT_FALSE(client.is_closed());
  EXPECT_EQ(client.uid_search_all().value(), (std::vector<std::uint32_t>{3, 1}));
}

TEST(ImapClient, KeepsAServerTextInTheShapeItWasRead) {
  // The text of a NO as its error keeps it when no password was given: the
  // code's name upper-cased, literals joined, control characters and stray
  // bytes replaced, cut after 200 characters.
  struct Case {
    std::string sent;
    std::string kept;
  };
  // Traces: "{2+}" loses its announcement as "{3}" does; double spaces inside a code survive; tab
  // and DEL each become a space, which gives "here  and"; 0xff becomes U+FFFD; 250 x's become 200
  // followed by an ellipsis.
  const Case cases[] = {
      {"no such mailbox", "no such mailbox"},
      {"[nonexistent] no such mailbox", "[NONEXISTENT] no such mailbox"},
      {"[NONEXISTENT]", "[NONEXISTENT] "},
      {"[NONEXISTENT ] x", "[NONEXISTENT] x"},
      {"[BADCHARSET (UTF-8 us-ascii)] no", "[BADCHARSET (UTF-8 us-ascii)] no"},
      {"[x  two spaces] z", "[X  two spaces] z"},
      {"[ALERT] a {3}\r\nbcd{2+}\r\nef more", "[ALERT] a bcdef more"},
      {"[ab{2}\r\ncd ef{2}\r\ngh] ij", "[ABCD efgh] ij"},
      {"tab\there\x7f and \xff", "tab here  and \ufffd"},
      {std::string(250, 'x'), std::string(200, 'x') + "\u2026"},
  };
  for (const auto& c : cases) {
    ScriptedServer server([&](Peer& p) {
      p.send("* OK hi\r\n");
      // Reads the client's EXAMINE and answers it with "a1 NO " followed by the case text.
      p.answer("NO " + c.sent);
    });
    Client client = connect_to(server);
    ASSERT_TRUE(client.read_greeting());
    EXPECT_EQ(client.examine("x").error(), (Error{ErrorKind::no, c.kept})) << c.sent;
  }
}

TEST(ImapClient, TheGreetingIsAwaitedNoLongerThanTheConnectTimeOut) {
  // What a TLS port does for a plain client: it waits for the handshake.
  ScriptedServer server([](Peer& p) { p.wait_for_close(); });
  // With the response limit at an hour, only the 200 ms connect limit can end the wait for a
  // greeting that never comes.
  const Timeouts timeouts{.connect = 200ms, .response = 1h};
  auto stream = open_stream(Endpoint{"127.0.0.1", server.port(), Security::plain}, timeouts);
  ASSERT_TRUE(stream);
  Client client(std::move(*stream), timeouts);
  EXPECT_EQ(client.read_greeting().error().display(), "I/O error: Connection timed out (os error 110)");
}

TEST(ImapClient, EveryCommandEndsWithinItsTotalThoughTheServerIsNeverSilent) {
  // Each command meets a server that sends "* OK still thinking" without
  // end and never completes it; only that command's own total is short.
  struct Case {
    std::string name;
    // CAPABILITY answers nothing first; LOGIN answers CAPABILITY; LIST, EXAMINE and LOGOUT answer
    // both of those; UID SEARCH and UID FETCH also answer EXAMINE.
    int answered_before;  // commands completed before it
    Timeouts timeouts;
  };
  constexpr auto short_total = 200ms;
  // All limits are an hour, so in each case only the one set by `with` can end the stalled
  // command.
  const Timeouts never{.connect = 2s, .response = 1h, .session_command = 1h, .command = 1h, .fetch = 1h};
  // Takes a pointer to a Timeouts member: with(&Timeouts::fetch) copies `never` and sets fetch to
  // 200 ms.
  const auto with = [&](std::chrono::milliseconds Timeouts::*limit) {
    Timeouts t = never;
    t.*limit = short_total;
    return t;
  };
  const Case cases[] = {
      {"CAPABILITY", 0, with(&Timeouts::session_command)},
      {"LOGIN", 1, with(&Timeouts::session_command)},
      {"LIST", 2, with(&Timeouts::command)},
      {"EXAMINE", 2, with(&Timeouts::command)},
      {"UID SEARCH", 3, with(&Timeouts::command)},
      {"UID FETCH", 3, with(&Timeouts::fetch)},
      {"LOGOUT", 2, with(&Timeouts::session_command)},
  };
  for (const Case& c : cases) {
    ScriptedServer server([&](Peer& p) {
      p.send("* OK ready\r\n");
      for (int i = 0; i < c.answered_before; ++i) p.answer("OK done");
      p.line();
      // Sends untagged lines until a send fails, so the client never meets a silent gap that an
      // idle timer could catch.
      p.repeat_until_closed("* OK still thinking\r\n");
    });
    auto stream = open_stream(Endpoint{"127.0.0.1", server.port(), Security::plain}, c.timeouts);
    ASSERT_TRUE(stream);
    Client client(std::move(*stream), c.timeouts);
    ASSERT_TRUE(client.read_greeting());
    // Turns a result carrying a value into one with no value, so every branch of `step` has the
    // same type.
    const auto outcome = [](auto&& r) -> Result<void, Error> {
      if (r) return ok;
      return std::move(r).take_err();
    };
    const auto step = [&]() -> Result<void, Error> {
      if (c.name == "CAPABILITY") return client.capability();
      TRY(client.capability());
      TRY(client.login("user", "secret"));
      if (c.name == "LIST") return outcome(client.list_all());
      if (c.name == "LOGOUT") return client.logout();
      if (c.name == "EXAMINE") return outcome(client.examine("INBOX"));
      TRY(client.examine("INBOX"));
      if (c.name == "UID SEARCH") return outcome(client.uid_search_all());
      // Reached only by the UID FETCH case, as every other name has returned by now.
      return client.uid_fetch("1", "(FLAGS)", [](FetchedMessage&&) {});
    };
    auto done = step();
    ASSERT_FALSE(done) << c.name;
    // Data keeps arriving, yet the command still fails, so its limit is a total for the command
    // and is not reset by each response.
    EXPECT_EQ(done.error().display(), "I/O error: Connection timed out (os error 110)") << c.name;
    EXPECT_TRUE(client.is_closed()) << c.name;
  }
}

TEST(ImapClient, TheTimeTheCallerTakesOverAResponseIsNotTheServers) {
  // The caller spends longer on the first message than the whole fetch may
  // take; the server sends the rest only then, at once.
  constexpr auto total = 200ms;
  std::promise<void> taken;
  ScriptedServer server([&](Peer& p) {
    p.send("* OK hi\r\n");
    p.line();
    p.send("* 1 FETCH (UID 1 FLAGS ())\r\n");
    // The server holds back the rest until the callback has slept, so it arrives 400 ms after the
    // send, twice the fetch total.
    taken.get_future().wait();
    p.send("* 2 FETCH (UID 2 FLAGS ())\r\na1 OK done\r\n");
    p.wait_for_close();
  });
  // The fetch total is 200 ms; the call is still expected to succeed, so time spent inside the
  // callback must not count against it.
  const Timeouts timeouts{.connect = 3s, .response = 2s, .fetch = total};
  auto stream = open_stream(Endpoint{"127.0.0.1", server.port(), Security::plain}, timeouts);
  ASSERT_TRUE(stream);
  Client client(std::move(*stream), timeouts);
  ASSERT_TRUE(client.read_greeting());
  std::vector<std::uint32_t> uids;
  const auto sent = std::chrono::steady_clock::now();
  const auto done = client.uid_fetch("1,2", "(FLAGS)", [&](FetchedMessage&& m) {
    // value_or(0) records 0 for a message whose response carries no UID.
    uids.push_back(m.uid.value_or(0));
    if (uids.size() == 1) {
      // The sleep is measured from before the send, so the first callback ends at 2 × total
      // whatever the server's own delay.
      std::this_thread::sleep_until(sent + 2 * total);
      taken.set_value();
    }
  });
  EXPECT_TRUE(done) << done.error().display();
  EXPECT_EQ(uids, (std::vector<std::uint32_t>{1, 2}));
}

TEST(ImapClient, RefusesArgumentsThatCannotBeSent) {
  ScriptedServer server([](Peer& p) {
    p.send("* OK [CAPABILITY IMAP4rev1] hi\r\n");
    p.wait_for_close();
  });
  Client client = connect_to(server);
  ASSERT_TRUE(client.read_greeting());
  const auto each = [](FetchedMessage&&) {};
  // A space in the set, an empty set, a line break in the item list, a line break in the mailbox
  // name and a CRLF in the password are each refused before anything is sent.
  EXPECT_EQ(client.uid_fetch("1 2", "FLAGS", each).error().kind, ErrorKind::invalid_argument);
  EXPECT_EQ(client.uid_fetch("", "FLAGS", each).error().kind, ErrorKind::invalid_argument);
  EXPECT_EQ(client.uid_fetch("1", "FLAGS\r\na9 DELETE INBOX", each).error().kind, ErrorKind::invalid_argument);
  EXPECT_EQ(client.examine("a\nb").error().kind, ErrorKind::invalid_argument);
  EXPECT_EQ(client.login("user", "pa\r\nss").error().display(),
            "invalid argument: a quoted string cannot hold a line break or NUL");
  // Refusing an argument leaves the session open.
  EXPECT_FALSE(client.is_closed());
  client = Client(nullptr);
  // An empty string shows that not one byte reached the server, because every call was refused
  // before sending.
  EXPECT_EQ(server.finish(), "");
}

}  // namespace
}  // namespace vantory::imap
