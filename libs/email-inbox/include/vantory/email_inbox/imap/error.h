// Errors of the IMAP client: connecting and logging in, a failed command,
// logging out. Texts never hold a user name or password: a failed LOGIN is
// recorded as the command name alone.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "vantory/util/json/mapping.h"

namespace vantory::email_inbox::imap {

struct CommandFailure {
  std::string command;  // "LOGIN", "LIST", "EXAMINE INBOX", ...
  std::string reason;   // the client's error text

  static constexpr std::string_view json_name = "Command";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("command", &CommandFailure::command),
                      json::field("reason", &CommandFailure::reason)};
  }
};

struct Closed {
  static constexpr std::string_view tag = "closed";
};
struct Command {
  static constexpr std::string_view tag = "command";
  CommandFailure details;
};
using ImapProtocolError = std::variant<Closed, Command>;

struct ImapProtocol {
  static constexpr std::string_view tag = "imap_protocol";
  ImapProtocolError details;
};

struct UnresolvedAddress {
  std::string address;  // host, a colon, the port
  std::optional<std::string> reason;  // the resolver's text; none when it gave no address

  static constexpr std::string_view json_name = "AddressNotResolved";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("address", &UnresolvedAddress::address),
                      json::field("reason", &UnresolvedAddress::reason)};
  }
};

struct AddressNotResolved {
  static constexpr std::string_view tag = "address_not_resolved";
  UnresolvedAddress details;
};
struct StreamNotOpened {
  static constexpr std::string_view tag = "stream_not_opened";
  std::string details;
};
struct Tls {
  static constexpr std::string_view tag = "tls";
  std::string details;
};
struct InvalidCredentials {
  static constexpr std::string_view tag = "invalid_credentials";
};
struct MissingGreeting {
  static constexpr std::string_view tag = "missing_greeting";
  std::string details;
};

using ConnectError = std::variant<AddressNotResolved, StreamNotOpened, Tls, InvalidCredentials,
                                  MissingGreeting, ImapProtocol>;

using LogoutError = std::variant<ImapProtocol>;

}  // namespace vantory::email_inbox::imap
