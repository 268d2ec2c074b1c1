// Errors of the IMAP client: connecting and logging in, a failed command,
// logging out. Texts never hold a user name or password: a failed LOGIN is
// recorded as the command name alone.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>

#include "vantory/util/json/tagged.h"

namespace vantory::email_inbox::imap {

struct CommandFailure {
  std::string command;  // "LOGIN", "LIST", "EXAMINE INBOX", ...
  std::string reason;   // the client's error text
  static constexpr std::array json_keys{"command", "reason"};
};

using Closed = util::json::Tagged<"closed">;
using Command = util::json::Tagged<"command", CommandFailure>;
using ImapProtocolError = std::variant<Closed, Command>;

using ImapProtocol = util::json::Tagged<"imap_protocol", ImapProtocolError>;

struct UnresolvedAddress {
  std::string address;                // host, a colon, the port
  std::optional<std::string> reason;  // the resolver's text; none when it gave no address
  static constexpr std::array json_keys{"address", "reason"};
};

using AddressNotResolved = util::json::Tagged<"address_not_resolved", UnresolvedAddress>;
using StreamNotOpened = util::json::Tagged<"stream_not_opened", std::string>;
using Tls = util::json::Tagged<"tls", std::string>;
using InvalidCredentials = util::json::Tagged<"invalid_credentials">;
using MissingGreeting = util::json::Tagged<"missing_greeting", std::string>;

using ConnectError =
    std::variant<AddressNotResolved, StreamNotOpened, Tls, InvalidCredentials, MissingGreeting, ImapProtocol>;

using LogoutError = std::variant<ImapProtocol>;

}  // namespace vantory::email_inbox::imap
