// The connection against a scripted server: what real servers rarely do
// (close at once, greet with BYE, answer BAD, stay silent, send a huge
// literal, fail LOGOUT) and the exact bytes the client sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "fake_account.h"
#include "json_text.h"
#include "scripted_server.h"
#include "vantory/email_inbox/imap/connection.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/text.h"

namespace vantory::email_inbox::imap {
namespace {

using namespace std::chrono_literals;
using testing::config_for;
using ::vantory::imap::testing::Peer;
using ::vantory::imap::testing::ScriptedServer;

constexpr std::string_view greeting = "* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] ready\r\n";
// The time-outs of these tests: short, so a silent server is found out in
// seconds, yet long enough that a server that does answer always does so
// in time on a loaded machine.
const ConnectOptions quick{
    .timeouts = {.connect = 3s, .response = 2s, .session_command = 4s, .command = 4s, .fetch = 4s}};

using ::vantory::testing::json_of;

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
      {"greets with BYE",
       [](Peer& p) {
         p.send("* BYE too many connections\r\n");
         p.wait_for_close();
       },
       closed},
      {"closes during LOGIN",
       [](Peer& p) {
         p.send(greeting);
         p.line();
       },
       closed},
      {"answers LOGIN with NO",
       [](Peer& p) {
         p.send(greeting);
         p.answer("NO [AUTHENTICATIONFAILED] wrong");
       },
       R"({"type":"invalid_credentials"})"},
      {"answers LOGIN with BAD",
       [](Peer& p) {
         p.send(greeting);
         p.answer("BAD Error in IMAP command");
       },
       R"({"type":"imap_protocol","details":{"type":"command","details":{"command":"LOGIN","reason":"bad response: Error in IMAP command"}}})"},
      {"says nothing", [](Peer& p) { p.wait_for_close(); },
       R"j({"type":"missing_greeting","details":"Connection timed out (os error 110)"})j"},
      {"greets with something else",
       [](Peer& p) {
         p.send("hello there\r\n");
         p.wait_for_close();
       },
       R"({"type":"missing_greeting","details":"unparsable response: unknown status at byte 11"})"},
      {"never answers LOGIN",
       [](Peer& p) {
         p.send(greeting);
         p.wait_for_close();
       },
       R"j({"type":"imap_protocol","details":{"type":"command","details":{"command":"LOGIN","reason":"I/O error: Connection timed out (os error 110)"}}})j"},
      {"ends LOGIN with BYE",
       [](Peer& p) {
         p.send(greeting);
         p.line();
         p.send("* BYE shutting down\r\n");
       },
       closed},
      {"never stops sending and never answers LOGIN",
       [](Peer& p) {
         p.send(greeting);
         p.line();
         p.repeat_until_closed("* OK still thinking\r\n");
       },
       R"j({"type":"imap_protocol","details":{"type":"command","details":{"command":"LOGIN","reason":"I/O error: Connection timed out (os error 110)"}}})j"},
      {"answers with a huge literal",
       [](Peer& p) {
         p.send(greeting);
         p.line();
         p.send("* OK {67108865}\r\n");
         p.wait_for_close();
       },
       R"({"type":"imap_protocol","details":{"type":"command","details":{"command":"LOGIN","reason":"unparsable response: literal of more than 67108864 bytes"}}})"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.script);
    auto r = ImapConnection::connect_and_login(config_for(server.port()), quick);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(json_of(r.error()), c.expected) << c.name;
  }
}

TEST(ImapConnection, AFailedCapabilityIsNoAnswerAboutTheCredentials) {
  // The greeting names no capabilities, so they are asked for first.
  struct Case {
    std::string name;
    ScriptedServer::Script script;
    std::string expected;  // "ok" or the error's JSON
    std::string sent;
  };
  const std::string both = "a1 CAPABILITY\r\na2 LOGIN \"user\" \"secret\"\r\n";
  const Case cases[] = {
      {"NO, then a good login",
       [](Peer& p) {
         p.send("* OK ready\r\n");
         p.answer("NO not now");
         p.answer("OK in");
       },
       "ok", both},
      {"BAD, then a good login",
       [](Peer& p) {
         p.send("* OK ready\r\n");
         p.answer("BAD what");
         p.answer("OK in");
       },
       "ok", both},
      {"NO, then a refused login",
       [](Peer& p) {
         p.send("* OK ready\r\n");
         p.answer("NO not now");
         p.answer("NO [AUTHENTICATIONFAILED] wrong");
       },
       R"({"type":"invalid_credentials"})", both},
      {"closed instead of an answer",
       [](Peer& p) {
         p.send("* OK ready\r\n");
         p.line();
       },
       R"({"type":"imap_protocol","details":{"type":"closed"}})", "a1 CAPABILITY\r\n"},
      {"never an answer",
       [](Peer& p) {
         p.send("* OK ready\r\n");
         p.line();
         p.repeat_until_closed("* OK still thinking\r\n");
       },
       R"j({"type":"imap_protocol","details":{"type":"command","details":{"command":"CAPABILITY","reason":"I/O error: Connection timed out (os error 110)"}}})j",
       "a1 CAPABILITY\r\n"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.script);
    {
      auto r = ImapConnection::connect_and_login(config_for(server.port()), quick);
      EXPECT_EQ(r ? "ok" : json_of(r.error()), c.expected) << c.name;
    }
    EXPECT_EQ(server.finish(), c.sent) << c.name;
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
    ScriptedServer server([](Peer& p) {
      p.send(greeting);
      p.wait_for_close();
    });
    auto r = ImapConnection::connect_and_login(config_for(server.port(), password, user), quick);
    ASSERT_FALSE(r);
    EXPECT_EQ(
        json_of(r.error()),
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
  EXPECT_EQ(
      json_of(r.error()),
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

// Whether `text` holds four characters in a row of the password as the
// server may have sent it: raw, escaped once or twice as in a quoted
// string, its TAB as sent or as a space.
bool holds_part_of(std::string_view text, const std::string& password) {
  const auto escaped = [](std::string_view s) {
    std::string out;
    for (const char c : s) {
      if (c == '\\' || c == '"') out += '\\';
      out += c;
    }
    return out;
  };
  std::string spaced = password;
  std::replace(spaced.begin(), spaced.end(), '\t', ' ');
  for (const std::string& form : {password, spaced, escaped(password), escaped(escaped(password)), escaped(spaced)}) {
    for (std::size_t at = 0; at + 4 <= form.size(); ++at) {
      if (text.find(form.substr(at, 4)) != std::string_view::npos) return true;
    }
  }
  return false;
}

// The commands whose failures keep the server's text: LOGIN's in the
// connect error (the check answer, the discovery's rejection), the others'
// in the errors of a discovery.
const std::string echoed_commands[] = {"LOGIN", "LIST", "EXAMINE", "UID FETCH"};

// The reason kept when `command`, in a session logged in with `password`,
// is answered `answer` ("BAD ..." or "NO ..."); none when it did not fail.
std::optional<std::string> kept_reason(const std::string& command, const std::string& password,
                                       const std::string& answer) {
  ScriptedServer server([&](Peer& p) {
    p.send(greeting);
    if (command == "LOGIN") {
      p.answer(answer);
      return;
    }
    p.answer("OK logged in");
    p.answer(answer);
  });
  auto c = ImapConnection::connect_and_login(config_for(server.port(), password), quick);
  if (command == "LOGIN") {
    if (c) return std::nullopt;
    return std::get<Command>(std::get<ImapProtocol>(c.error()).details).details.reason;
  }
  if (!c) return "login failed: " + json_of(c.error());
  std::optional<ImapProtocolError> failed;
  if (command == "LIST") {
    if (auto r = c->get_mailbox_names({}); !r) failed = r.error();
  } else if (command == "EXAMINE") {
    if (auto r = c->examine("INBOX"); !r) failed = r.error();
  } else {
    const std::uint32_t uids[] = {1};
    if (auto r = c->uid_fetch(uids, FetchItems::header, [](FetchedMessage&&) {}); !r) failed = r.error();
  }
  if (!failed) return std::nullopt;
  return std::get<Command>(*failed).details.reason;
}

// LOGIN and UID FETCH are answered BAD (a NO to LOGIN is an answer about
// the credentials, whose text is not kept), LIST and EXAMINE NO.
std::string kept_answer(const std::string& command, const std::string& echo) {
  return (command == "LIST" || command == "EXAMINE" ? "NO " : "BAD ") + echo;
}

// How the reason shows that answer's kind.
std::string kept_prefix(const std::string& command) {
  return command == "LIST" || command == "EXAMINE" ? "no response: " : "bad response: ";
}

TEST(ImapConnection, NoServerTextKeepsThePasswordInAnyForm) {
  const std::string password = "Pw\"S3cr3t\\XY\tZZY";
  const std::string quoted = "\"Pw\\\"S3cr3t\\\\XY\tZZY\"";
  const std::string padding(185, '_');
  const std::pair<std::string, std::string> echoes[] = {
      {"raw", "unknown command LOGIN \"user\" " + password},
      {"quoted", "unknown command LOGIN \"user\" " + quoted},
      {"quoted twice", "unknown command \"a1 LOGIN \\\"user\\\" \\\"Pw\\\\\\\"S3cr3t\\\\\\\\XY\tZZY\\\"\""},
      {"TAB shown as a space", "unknown command LOGIN \"user\" Pw\"S3cr3t\\XY ZZY"},
      {"after 185 characters", "unknown command " + padding + password + " and more text"},
      {"quoted after 185 characters", "unknown command " + padding + quoted},
      // Literals joined, the text is the password whole.
      {"split by a literal", "unknown command LOGIN \"user\" Pw\"S3cr{9}\r\n3t\\XY\tZZY here"},
      {"split by a literal of each form", "unknown command Pw\"S{3+}\r\n3cr3t~{6}\r\n\\XY\tZZY here"},
      {"quoted, split by a literal", "unknown command \"Pw\\\"S3cr3t\\\\X{4}\r\nY\tZZ{2}\r\nY\" here"},
  };
  for (const std::string& command : echoed_commands) {
    for (const auto& [form, echo] : echoes) {
      const auto reason = kept_reason(command, password, kept_answer(command, echo));
      ASSERT_TRUE(reason) << command << " " << form;
      EXPECT_FALSE(holds_part_of(*reason, password)) << command << " " << form << ": " << *reason;
      // The rest of the server's text is kept.
      EXPECT_NE(reason->find("unknown command"), std::string::npos) << command << " " << form << ": " << *reason;
    }
  }
}

// A password echoed by the server in one form, and the text kept of it
// after every command that keeps one.
struct EchoCase {
  std::string form;
  std::string password;
  std::string echo;
  std::string kept;
};

void expect_each_kept(std::span<const EchoCase> cases) {
  for (const std::string& command : echoed_commands) {
    for (const auto& c : cases) {
      const auto reason = kept_reason(command, c.password, kept_answer(command, c.echo));
      ASSERT_TRUE(reason) << command << " " << c.form;
      EXPECT_FALSE(holds_part_of(util::to_lower_ascii(*reason), util::to_lower_ascii(c.password)))
          << command << " " << c.form << ": " << *reason;
      EXPECT_EQ(*reason, kept_prefix(command) + c.kept) << command << " " << c.form;
    }
  }
}

TEST(ImapConnection, NoResponseCodeKeepsThePasswordInAnyLetterCase) {
  // A code's name is shown upper-cased: a password echoed there, in any
  // letter case, would be kept up to letter case.
  const EchoCase cases[] = {
      {"as the name", "Pw-S3cr3t-XYZZY", "[Pw-S3cr3t-XYZZY] here", "[\u2026] here"},
      {"in lower case", "pw-s3cr3t-xyzzy", "[pw-s3cr3t-xyzzy] here", "[\u2026] here"},
      {"upper-cased by the server", "pw-s3cr3t-xyzzy", "[PW-S3CR3T-XYZZY] here", "[\u2026] here"},
      {"in mixed case", "Pw-S3cr3t-XYZZY", "[pW-s3CR3T-xyzzy] here", "[\u2026] here"},
      {"before arguments", "pw-s3cr3t-xyzzy", "[pw-s3cr3t-xyzzy LOGIN] here", "[\u2026 LOGIN] here"},
      {"name and arguments", "pw-s3cr3t xyzzy", "[pw-s3cr3t xyzzy] here", "[\u2026] here"},
      {"quoted", "pw\"s3cr3t\\xyzzy", "[\"pw\\\"s3cr3t\\\\xyzzy\"] here", "[\"\u2026\"] here"},
      {"split by a literal", "pw-s3cr3t-xyzzy", "[pw-s3c{9}\r\nr3t-xyzzy] here", "[\u2026] here"},
      // Nothing else of a code changes.
      {"another code", "pw-s3cr3t-xyzzy", "[alert] here", "[ALERT] here"},
  };
  expect_each_kept(cases);
}

TEST(ImapConnection, NoServerTextKeepsAPasswordThatReadsAsALiteral) {
  // A password that ends in what reads as a literal announcement, echoed at
  // the end of a line: the bytes after the line break are read as its
  // literal, and the text as the server meant it has no announcement.
  const EchoCase cases[] = {
      {"raw", "Hunter2-S3cr3t{4}", "unknown command Hunter2-S3cr3t{4}\r\nnext line", "unknown command \u2026next line"},
      {"non-synchronising", "Hunter2-S3cr3t{4+}", "unknown command Hunter2-S3cr3t{4+}\r\nnext line",
       "unknown command \u2026next line"},
      {"binary", "Hunter2-S3cr3t~{4}", "unknown command Hunter2-S3cr3t~{4}\r\nnext line",
       "unknown command \u2026next line"},
      {"after a LOGIN", "Hunter2-S3cr3t{4}", "unknown command LOGIN \"user\" Hunter2-S3cr3t{4}\r\nnext line",
       "unknown command LOGIN \"user\" \u2026next line"},
      {"as a code's name", "hunter2-s3cr3t{4}", "[hunter2-s3cr3t{4}\r\nnext] unknown command",
       "[\u2026NEXT] unknown command"},
      {"as a code's name upper-cased by the server", "hunter2-s3cr3t{4}", "[HUNTER2-S3CR3T{4}\r\nnext] unknown command",
       "[\u2026NEXT] unknown command"},
  };
  expect_each_kept(cases);
}

TEST(ImapConnection, NoServerTextKeepsThePasswordInAnotherLetterCase) {
  // A server may change the letter case of what it echoes, anywhere in its
  // text and in every form the password takes there.
  const std::string password = "Pw-S3cr3t-XYZZY";
  const std::string quotable = "Pw\"S3cr3t\\XYZZY";
  const std::string before_cut = "bad " + std::string(190, '_');
  const EchoCase cases[] = {
      {"upper-cased", password, "bad PW-S3CR3T-XYZZY here", "bad \u2026 here"},
      {"lower-cased", password, "bad pw-s3cr3t-xyzzy here", "bad \u2026 here"},
      {"in mixed case", password, "bad pW-s3CR3T-xyzzy here", "bad \u2026 here"},
      {"twice, side by side", password, "bad pw-s3cr3t-xyzzyPW-S3CR3T-XYZZY here", "bad \u2026 here"},
      {"after a LOGIN", password, "unknown command LOGIN \"user\" pw-s3cr3t-xyzzy",
       "unknown command LOGIN \"user\" \u2026"},
      {"quoted", quotable, "unknown command LOGIN \"user\" \"pw\\\"s3cr3t\\\\xyzzy\"",
       "unknown command LOGIN \"user\" \"\u2026\""},
      {"quoted twice", quotable, "unknown command \"a1 LOGIN \\\"user\\\" \\\"PW\\\\\\\"S3CR3T\\\\\\\\XYZZY\\\"\"",
       "unknown command \"a1 LOGIN \\\"user\\\" \\\"\u2026\\\"\""},
      {"its TAB as sent", "Pw-S3cr3t\tXYZZY", "bad PW-S3CR3T\tXYZZY here", "bad \u2026 here"},
      {"its TAB as a space", "Pw-S3cr3t\tXYZZY", "bad pw-s3cr3t xyzzy here", "bad \u2026 here"},
      {"split by a literal", password, "unknown command PW-S3C{9}\r\nR3T-XYZZY here", "unknown command \u2026 here"},
      {"ending in a literal announcement", "Hunter2-S3cr3t{4}", "unknown command HUNTER2-S3CR3T{4}\r\nnext line",
       "unknown command \u2026next line"},
      {"across the cut", password, before_cut + "pw-s3cr3t-xyzzy here", before_cut + "\u2026 here"},
  };
  expect_each_kept(cases);
}

TEST(ImapConnection, OnlyAsciiLettersOfThePasswordMatchInAnotherCase) {
  // "ä" is not "Ä", though its last byte differs from that of "Ä" as "a"
  // does from "A".
  const std::string password = "Pw-\u00c4-XYZZY";
  const std::pair<std::string, std::string> cases[] = {
      {"bad PW-\u00c4-XYZZY here", "bad \u2026 here"},
      {"bad pw-\u00e4-xyzzy here", "bad pw-\u00e4-xyzzy here"},
      {"bad Pw-\u00e4-XYZZY here", "bad Pw-\u00e4-XYZZY here"},
  };
  for (const std::string& command : echoed_commands) {
    for (const auto& [echo, kept] : cases) {
      EXPECT_EQ(kept_reason(command, password, kept_answer(command, echo)), kept_prefix(command) + kept)
          << command << " " << echo;
    }
  }
}

TEST(ImapConnection, TheCutOfALongTextNeverCompletesThePassword) {
  // A password that ends in the mark of the cut, whose rest the server
  // sends so that it ends where the text is cut.
  const std::string password = "Pw-S3cr3t-XYZZY\u2026";
  const std::string rest = "Pw-S3cr3t-XYZZY";
  const std::string before = "unknown command " + std::string(200 - 16 - rest.size(), '_');
  const std::pair<std::string, std::string> echoes[] = {
      {"raw", before + rest + " and more text"},
      {"split by a literal", before + "Pw-S3{10}\r\ncr3t-XYZZY and more text"},
  };
  for (const auto& [form, echo] : echoes) {
    const std::string answer = "BAD " + echo;
    ScriptedServer server([&](Peer& p) {
      p.send(greeting);
      p.answer(answer);
    });
    auto c = ImapConnection::connect_and_login(config_for(server.port(), password), quick);
    ASSERT_FALSE(c) << form;
    const std::string reason = std::get<Command>(std::get<ImapProtocol>(c.error()).details).details.reason;
    EXPECT_EQ(reason.find(password), std::string::npos) << form << ": " << reason;
    EXPECT_EQ(reason, "bad response: " + before + "\u2026") << form;
  }
}

TEST(ImapConnection, StreamAndResolverFailures) {
  auto refused = ImapConnection::connect_and_login(config_for(::vantory::imap::testing::closed_port()), quick);
  ASSERT_FALSE(refused);
  EXPECT_EQ(json_of(refused.error()),
            R"j({"type":"stream_not_opened","details":"Connection refused (os error 111)"})j");

  auto unknown = ImapConnection::connect_and_login(
      ImapConfig{"nowhere.invalid", 993, "user", "secret", TlsMode::tls_implicit}, quick);
  ASSERT_FALSE(unknown);
  const auto* not_resolved = std::get_if<AddressNotResolved>(&unknown.error());
  ASSERT_NE(not_resolved, nullptr) << json_of(unknown.error());
  EXPECT_EQ(not_resolved->details.address, "nowhere.invalid:993");
  ASSERT_TRUE(not_resolved->details.reason);
  EXPECT_EQ(json_of(unknown.error()),
            R"({"type":"address_not_resolved","details":{"address":"nowhere.invalid:993","reason":")" +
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
      {"NO",
       [](Peer& p) {
         greet_and_log_in(p);
         p.answer("NO not now");
       },
       "no response: not now"},
      {"BAD",
       [](Peer& p) {
         greet_and_log_in(p);
         p.answer("BAD what");
       },
       "bad response: what"},
      {"close without a word",
       [](Peer& p) {
         greet_and_log_in(p);
         p.line();
       },
       "connection lost"},
      {"silence",
       [](Peer& p) {
         greet_and_log_in(p);
         p.wait_for_close();
       },
       "I/O error: Connection timed out (os error 110)"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.script);
    auto r = connected(server).logout();
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(json_of(r.error()),
              R"({"type":"imap_protocol","details":{"type":"command","details":{"command":"LOGOUT","reason":")" +
                  c.reason + "\"}}}")
        << c.name;
  }
}

TEST(ImapConnection, TheServersGoodbyeEndsALogout) {
  // LOGOUT answered by BYE, the connection then closed without completion.
  ScriptedServer answered([](Peer& p) {
    greet_and_log_in(p);
    p.line();
    p.send("* BYE bye\r\n");
  });
  EXPECT_TRUE(connected(answered).logout());

  // The server logged the idle session out before LOGOUT was sent: its BYE
  // is read after LOGOUT, and nothing more comes.
  ScriptedServer idle([](Peer& p) {
    greet_and_log_in(p);
    p.send("* BYE Disconnected for inactivity.\r\n");
  });
  ImapConnection c = connected(idle);
  idle.finish();  // the server has closed the connection
  EXPECT_TRUE(std::move(c).logout());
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
  EXPECT_EQ(json_of(listed.error()), R"({"type":"command","details":{"command":"LIST","reason":"connection lost"}})");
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
      {"LIST answered BAD",
       [](Peer& p) {
         greet_and_log_in(p);
         p.answer("BAD no");
       },
       R"({"type":"command","details":{"command":"LIST","reason":"bad response: no"}})", "a2 LIST \"\" *\r\n"},
      {"LIST times out",
       [](Peer& p) {
         greet_and_log_in(p);
         p.line();
         p.wait_for_close();
       },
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

TEST(ImapConnection, TheCountPassesOverANameThatCannotBeSent) {
  // A name with a line break (listed as a literal) cannot be quoted: it is
  // not examined, and the other mailboxes are counted all the same.
  ScriptedServer server([](Peer& p) {
    const std::string listing =
        "* LIST (\\HasNoChildren) \".\" INBOX\r\n"
        "* LIST () \"/\" {11}\r\nline\r\nbreak\r\n"
        "* LIST () \"/\" After\r\n";
    greet_and_log_in(p);
    p.answer("OK listed", listing);
    p.answer("OK listed", listing);
    p.answer("OK [READ-ONLY] done", "* 3 EXISTS\r\n");
    p.answer("OK [READ-ONLY] done", "* 4 EXISTS\r\n");
    p.answer("OK bye", "* BYE logging out\r\n");
  });
  auto c = connected(server);
  EXPECT_EQ(c.get_mailbox_names({}).value(), (std::vector<std::string>{"INBOX", "line\r\nbreak", "After"}));
  EXPECT_EQ(c.count_all_messages({}).value(), 7u);
  EXPECT_TRUE(std::move(c).logout());
  const std::string received = server.finish();
  EXPECT_EQ(received.substr(received.find("\r\n") + 2),
            "a2 LIST \"\" *\r\na3 LIST \"\" *\r\na4 EXAMINE \"INBOX\"\r\na5 EXAMINE \"After\"\r\na6 LOGOUT\r\n");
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
    commands.push_back(
        p.answer("OK done",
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
  EXPECT_EQ(
      json_of(failed.error()),
      R"j({"type":"command","details":{"command":"UID FETCH 3,7 (FLAGS BODY.PEEK[])","reason":"no response: [SERVERBUG] oops"}})j");
  server.finish();
  EXPECT_EQ(commands,
            (std::vector<std::string>{"UID SEARCH ALL", "UID FETCH 3,7 (FLAGS BODY.PEEK[HEADER])", "UID FETCH 9 RFC822",
                                      "UID FETCH 9 (FLAGS BODY.PEEK[])", "UID FETCH 3,7 (FLAGS BODY.PEEK[])"}));
}

TEST(ImapConnection, FetchTakesOnlyWhatWasAskedFor) {
  // Besides the messages asked for: a message never asked for, one asked
  // for again, changes of flags before and after a message's own answer,
  // and more answers without a UID than UIDs were asked for (flag changes a
  // server may send at any time). UID 5 comes only as a change of flags.
  ScriptedServer server([](Peer& p) {
    greet_and_log_in(p);
    p.answer("OK done",
             "* 1 FETCH (UID 3 BODY[HEADER] {8}\r\nA: 3\r\n\r\n)\r\n"
             "* 9 FETCH (UID 99 BODY[HEADER] {9}\r\nA: 99\r\n\r\n)\r\n"
             "* 1 FETCH (UID 3 BODY[HEADER] {8}\r\nA: x\r\n\r\n)\r\n"
             "* 2 FETCH (UID 7 FLAGS (\\Seen))\r\n"
             "* 4 FETCH (FLAGS (\\Seen))\r\n* 5 FETCH (FLAGS (\\Seen))\r\n* 6 FETCH (FLAGS (\\Seen))\r\n"
             "* 7 FETCH (FLAGS (\\Seen))\r\n* 8 FETCH (FLAGS (\\Seen))\r\n"
             "* 2 FETCH (UID 7 FLAGS (\\Answered) BODY[HEADER] {8}\r\nA: 7\r\n\r\n)\r\n"
             "* 2 FETCH (UID 7 FLAGS (\\Deleted))\r\n"
             "* 3 FETCH (UID 5 FLAGS (\\Deleted))\r\n"
             "* 3 FETCH (UID 5 FLAGS (\\Seen))\r\n");
  });
  auto c = connected(server);
  std::vector<std::string> got;
  const std::uint32_t uids[] = {7, 3, 5};
  ASSERT_TRUE(c.uid_fetch(uids, FetchItems::header, [&](FetchedMessage&& m) {
    std::string line = m.uid ? std::to_string(*m.uid) + " " + m.bytes.value_or("-") : "no UID";
    if (m.flags.contains(MessageFlag::answered)) line += " answered";
    if (m.flags.contains(MessageFlag::deleted)) line += " deleted";
    got.push_back(line);
  }));
  EXPECT_EQ(got, (std::vector<std::string>{"3 A: 3\r\n\r\n", "7 -", "no UID", "no UID", "no UID",
                                           "7 A: 7\r\n\r\n answered", "5 - deleted"}));
}

}  // namespace
}  // namespace vantory::email_inbox::imap
