// The connection against a real Dovecot on 127.0.0.1: plain and TLS from the
// first byte (a test CA trusted through SSL_CERT_FILE), mailboxes written as
// Maildir by the test. Skipped where Dovecot is not installed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>

#include "dovecot_peer.h"
#include "dovecot_suite.h"
#include "json_text.h"
#include "scripted_server.h"
#include "vantory/email_inbox/imap/connection.h"
#include "vantory/util/json/mapping.h"
#include "watchdog.h"

namespace vantory::email_inbox::imap {
namespace {

using namespace std::chrono_literals;
using testing::DovecotPeer;
using testing::MaildirFolder;
using testing::MaildirMessage;

// The quote and the backslash must be escaped in the LOGIN command, so every login with this
// password also exercises the client's quoting; ReportsAWrongPassword changes only the letter case
// of its last character.
constexpr std::string_view alice_password = "p\"a\\ss";

// Builds a small CRLF message from fixed Date, From and To lines; an empty body leaves just the
// header block and its blank line, which is what a header-only fetch returns in
// FetchesUidsFlagsAndMessages.
std::string message(std::string_view subject, std::string_view body = "Hello\r\n") {
  return "Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nFrom: Shop <news@shop.example>\r\nTo: alice@example.org\r\n"
         "Subject: " +
         std::string(subject) + "\r\n\r\n" + std::string(body);
}

// Each message gets the Maildir flag letters "S" and a subject of the folder name and its index,
// so count sets the folder's size; a count of zero still writes the folder, empty.
MaildirFolder folder(std::string name, std::size_t count) {
  MaildirFolder f{std::move(name), {}};
  for (std::size_t i = 0; i < count; ++i) f.messages.push_back({"S", message(f.name + " " + std::to_string(i))});
  return f;
}

// Special-use Trash, Junk, Sent and Drafts come from the server's
// configuration; the other names test the name rules, a \Noselect parent
// ("Archive", "Projects") and names that need quoting or are UTF-7.
std::vector<testing::MailUser> users() {
  // Alice's INBOX holds three messages whose Maildir flag letters give UIDs 1 to 3 the flags the
  // fetch test checks; every other folder holds one message, except Say "hi" with two and the
  // UTF-7 name with none. Bob has no folders written, yet the server still lists an INBOX for him.
  return {
      {"alice",
       std::string(alice_password),
       {
           {"INBOX", {{"S", message("Welcome")}, {"DR", message("Draft reply")}, {"T", message("Gone", "Bye\r\n")}}},
           folder("Trash", 1),
           folder("Junk", 1),
           folder("Sent", 1),
           folder("Drafts", 1),
           folder("spam", 1),
           folder("Deleted Items", 1),
           folder("Sent Items", 1),
           folder("Projects.trash", 1),
           folder("Archive.2023", 1),
           folder("Say \"hi\"", 2),
           folder("back\\slash", 1),
           folder("Caf&AOk-", 0),
       }},
      {"bob", "secret", {}},
  };
}

using ::vantory::testing::json_of;

// Short time-outs make a server that stops answering fail a test in seconds: five to connect and
// ten for each response.
const ConnectOptions quick{.timeouts = {.connect = 5s, .response = 10s}};
// A real server answers within the connection's time-outs; a test makes a
// few connections: a minute each.
class Dovecot : public testing::DovecotSuite<users, 60> {
 protected:
  // The port follows the mode, the plain listener for TlsMode::plain and the implicit-TLS listener
  // otherwise, so a test only chooses the host and the mode.
  static ImapConfig alice(std::string host = "127.0.0.1", TlsMode mode = TlsMode::plain) {
    const std::uint16_t port = mode == TlsMode::plain ? peer_->plain_port() : peer_->tls_port();
    return ImapConfig{std::move(host), port, "alice", std::string(alice_password), mode};
  }

  // Throws instead of returning the error so a test body can use the connection directly; the
  // exception text carries the error as JSON.
  static ImapConnection connect(ImapConfig config) {
    auto c = ImapConnection::connect_and_login(std::move(config), quick);
    if (!c) throw std::runtime_error("login failed: " + json_of(c.error()));
    return std::move(c).value();
  }
};

TEST_F(Dovecot, ConnectsLogsInAndOutOnBothListeners) {
  // Each listener is reached by name and by address; for TLS both must match the test certificate,
  // and the config must keep the host exactly as given.
  const std::pair<std::string, TlsMode> endpoints[] = {
      {"127.0.0.1", TlsMode::plain},
      {"localhost", TlsMode::plain},
      {"localhost", TlsMode::tls_implicit},  // the certificate's DNS name
      {"127.0.0.1", TlsMode::tls_implicit},  // its IP address
  };
  for (const auto& [host, mode] : endpoints) {
    auto c = ImapConnection::connect_and_login(alice(host, mode), quick);
    ASSERT_TRUE(c) << host << ": " << json_of(c.error());
    EXPECT_EQ(c->config().host, host);
    // logout takes the connection by rvalue, so c is not used again within this iteration.
    const auto out = std::move(*c).logout();
    EXPECT_TRUE(out) << host << ": " << json_of(out.error());
  }
}

TEST_F(Dovecot, RefusesLoginWhereDisabledAndACertificateForAnotherAddress) {
  // 127.0.0.2 is another address than the client's: Dovecot counts the
  // connection as insecure and disables LOGIN there.
  auto insecure = ImapConnection::connect_and_login(alice("127.0.0.2"), quick);
  ASSERT_FALSE(insecure);
  EXPECT_EQ(
      json_of(insecure.error()),
      R"({"type":"imap_protocol","details":{"type":"command","details":{"command":"LOGIN","reason":"the server does not accept LOGIN on this connection (LOGINDISABLED); use TLS"}}})");

  // Dovecot's certificate on 127.0.0.2 is for another name.
  auto other = ImapConnection::connect_and_login(alice("127.0.0.2", TlsMode::tls_implicit), quick);
  ASSERT_FALSE(other);
  EXPECT_EQ(json_of(other.error()), R"({"type":"tls","details":"certificate verify failed: IP address mismatch"})");
}

TEST_F(Dovecot, RefusesAnUntrustedCertificate) {
  ::setenv("SSL_CERT_FILE", (peer_->tls_dir() / "other-ca.pem").c_str(), 1);
  // The connection is made while SSL_CERT_FILE names a CA that did not sign the server's
  // certificate; the suite's CA is set back before any assertion, since an ASSERT would leave the
  // test early and the other CA would stay in the environment for the tests that follow.
  auto r = ImapConnection::connect_and_login(alice("localhost", TlsMode::tls_implicit), quick);
  ::setenv("SSL_CERT_FILE", (peer_->tls_dir() / "ca.pem").c_str(), 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(json_of(r.error()),
            R"({"type":"tls","details":"certificate verify failed: unable to get local issuer certificate"})");
}

TEST_F(Dovecot, RefusesACertificateForAnotherHostName) {
  // Trusted, but issued to wrong.test.
  ::vantory::imap::testing::ScriptedServer server(
      [](::vantory::imap::testing::Peer&) {},
      ::vantory::imap::testing::TlsIdentity{(peer_->tls_dir() / "wrong-name.pem").string(),
                                            (peer_->tls_dir() / "wrong-name.key").string()});
  // Alice's config for localhost is kept and only the port moves to the scripted server, whose
  // script does nothing: the failure must come from the certificate check.
  ImapConfig config = alice("localhost", TlsMode::tls_implicit);
  config.port = server.port();
  auto r = ImapConnection::connect_and_login(config, quick);
  ASSERT_FALSE(r);
  EXPECT_EQ(json_of(r.error()), R"({"type":"tls","details":"certificate verify failed: hostname mismatch"})");
}

TEST_F(Dovecot, ListsAndCountsTheSelectedMailboxes) {
  // Each selection lists the mailbox kinds to leave out; the second keeps trash. The expected
  // names show that "spam" counts as junk and "Deleted Items" as trash, while "Sent Items" is
  // kept.
  const MailboxSelection without_trash{MailboxKind::drafts, MailboxKind::sent, MailboxKind::junk, MailboxKind::trash};
  const MailboxSelection with_trash{MailboxKind::drafts, MailboxKind::sent, MailboxKind::junk};
  std::vector<std::string> kept{"INBOX",      "Sent Items",  "Projects.trash", "Archive.2023",
                                "Say \"hi\"", "back\\slash", "Caf&AOk-"};

  for (const TlsMode mode : {TlsMode::plain, TlsMode::tls_implicit}) {
    auto c = connect(alice("localhost", mode));
    auto names = c.get_mailbox_names(without_trash).value();
    std::sort(names.begin(), names.end());  // Dovecot lists in directory order
    // Sorting kept again on later passes is harmless; it is already sorted after the first.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names, kept);

    auto with = c.get_mailbox_names(with_trash).value();
    std::sort(with.begin(), with.end());
    std::vector<std::string> kept_with_trash = kept;
    // Keeping trash adds Trash and Deleted Items and nothing else.
    kept_with_trash.insert(kept_with_trash.end(), {"Trash", "Deleted Items"});
    std::sort(kept_with_trash.begin(), kept_with_trash.end());
    EXPECT_EQ(with, kept_with_trash);

    // Worked count: INBOX 3, Say "hi" 2, and one each in Sent Items, Projects.trash, Archive.2023
    // and back\slash give 9, the empty UTF-7 folder adding none; keeping trash adds one each from
    // Trash and Deleted Items, giving 11.
    EXPECT_EQ(c.count_all_messages(without_trash).value(), 9u);
    EXPECT_EQ(c.count_all_messages(with_trash).value(), 11u);
    EXPECT_TRUE(std::move(c).logout());
  }

  // Bob's folder tree is empty, yet INBOX is still listed and counts zero messages.
  auto bob = connect(ImapConfig{"127.0.0.1", peer_->plain_port(), "bob", "secret", TlsMode::plain});
  EXPECT_EQ(bob.get_mailbox_names(without_trash).value(), std::vector<std::string>{"INBOX"});
  EXPECT_EQ(bob.count_all_messages(without_trash).value(), 0u);
  EXPECT_TRUE(std::move(bob).logout());
}

TEST_F(Dovecot, FetchesUidsFlagsAndMessages) {
  auto c = connect(alice("localhost", TlsMode::tls_implicit));
  // examine returns the number of messages in the mailbox, here for a name that needs quoting and
  // for the UTF-7 name.
  EXPECT_EQ(c.examine("Say \"hi\"").value(), 2u);
  EXPECT_EQ(c.examine("Caf&AOk-").value(), 0u);
  auto missing = c.examine("Nowhere");
  ASSERT_FALSE(missing);
  // A failed EXAMINE is a Command error that keeps the command as sent and the server's NO text;
  // only the start of that text is checked.
  const auto& failure = std::get<Command>(missing.error()).details;
  EXPECT_EQ(failure.command, "EXAMINE Nowhere");
  EXPECT_TRUE(failure.reason.starts_with("no response: Mailbox doesn't exist: Nowhere")) << failure.reason;

  ASSERT_EQ(c.examine("INBOX").value(), 3u);
  const auto uids = c.uid_search_all().value();
  // The UIDs follow the order in which the three INBOX messages were written.
  ASSERT_EQ(uids, (std::vector<std::uint32_t>{1, 2, 3}));

  std::vector<FetchedMessage> got;
  const auto keep = [&](FetchedMessage&& m) { got.push_back(std::move(m)); };
  // The callback receives each message as an rvalue and keeps it; the checks below expect them in
  // UID order, so got[i] matches uids[i].
  ASSERT_TRUE(c.uid_fetch(uids, FetchItems::header, keep));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].uid, 1u);
  EXPECT_TRUE(got[0].flags.empty());  // \Seen is not kept
  EXPECT_EQ(got[0].bytes, message("Welcome", ""));
  // From the Maildir letters "DR" and "T": draft together with answered, and deleted.
  EXPECT_TRUE(got[1].flags.contains(MessageFlag::draft) && got[1].flags.contains(MessageFlag::answered));
  EXPECT_TRUE(got[2].flags.contains(MessageFlag::deleted));

  got.clear();
  const std::uint32_t last[] = {3};
  // The same UID is fetched twice, once with each item set, so got holds two copies of message 3
  // in that order.
  ASSERT_TRUE(c.uid_fetch(last, FetchItems::message, keep));
  ASSERT_TRUE(c.uid_fetch(last, FetchItems::rfc822, keep));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].bytes, message("Gone", "Bye\r\n"));
  EXPECT_TRUE(got[0].flags.contains(MessageFlag::deleted));
  EXPECT_EQ(got[1].bytes, message("Gone", "Bye\r\n"));
  EXPECT_TRUE(got[1].flags.empty());  // RFC822 asks for no flags, and the mailbox is read-only
  EXPECT_TRUE(std::move(c).logout());
}

// Last: after a failed login Dovecot delays the next logins from the same
// address for a while.
TEST_F(Dovecot, ReportsAWrongPassword) {
  ImapConfig wrong = alice("localhost", TlsMode::tls_implicit);
  // Differs from alice_password only in the letter case of its last character, so the login fails
  // only if the password is compared exactly.
  wrong.password = "p\"a\\sS";
  auto r = ImapConnection::connect_and_login(wrong, quick);
  ASSERT_FALSE(r);
  // A refused password is reported as invalid_credentials rather than as a protocol error.
  EXPECT_EQ(json_of(r.error()), R"({"type":"invalid_credentials"})");
}

}  // namespace
}  // namespace vantory::email_inbox::imap
