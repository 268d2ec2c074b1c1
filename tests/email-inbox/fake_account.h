// An IMAP account played by the scripted server, for what a real server
// will not do on demand: fail one EXAMINE, one UID FETCH or one LOGOUT,
// leave out a UID, refuse one connection of several, list a name with a
// line break, log a session out while it is idle.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scripted_server.h"
#include "vantory/email_inbox/imap_config.h"

namespace vantory::email_inbox::testing {

// An account on a server of the test's own, on this machine, in plain text.
inline ImapConfig config_for(std::uint16_t port, std::string password = "secret", std::string username = "user") {
  return ImapConfig{"127.0.0.1", port, std::move(username), std::move(password), TlsMode::plain};
}

struct FakeMessage {
  std::uint32_t uid = 0;
  std::string content;
  std::string flags;      // as sent in FLAGS: "\\Seen \\Draft"
  bool omit_uid = false;  // the FETCH response leaves the UID out
};

struct FakeMailbox {
  std::string name;  // listed as a literal when it holds a line break
  std::vector<FakeMessage> messages;
  std::string attributes;  // "\\Noselect", "\\Trash", ...
};

struct FakeAccount {
  std::vector<FakeMailbox> mailboxes;
  // A command (without its tag) that starts with `first` is answered with
  // the completion `second` ("NO gone", "BAD no") and nothing else.
  std::vector<std::pair<std::string, std::string>> failures;
  // After answering a command that starts with this, the server says BYE
  // and closes the connection, as one that logs idle sessions out.
  std::string bye_after;
};

inline constexpr std::string_view fake_greeting = "* OK [CAPABILITY IMAP4rev1] fake server ready\r\n";

// Plays one connection: the greeting, then every command as a server with
// `account` answers it (LOGIN always succeeds), until LOGOUT or the client
// closes. Gives the commands received, without their tags.
std::vector<std::string> serve_account(::vantory::imap::testing::Peer& peer, const FakeAccount& account);

// "Date: ...\r\nFrom: ...\r\nTo: ...\r\nSubject: ...\r\n<extra headers>\r\nbody".
std::string mail(std::string_view from, std::string_view to, std::string_view subject,
                 std::string_view extra_headers = {}, std::string_view date = "Mon, 1 Jan 2024 10:00:00 +0000");

}  // namespace vantory::email_inbox::testing
