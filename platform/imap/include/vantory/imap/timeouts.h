// How long the client waits: the program's values live here, tests pass
// shorter ones.
//
// Every wait has two bounds: silence (the server sends nothing) and a total
// for the whole step, so that a server that keeps sending a little (an
// untagged "* OK still thinking" each second) cannot hold a command
// forever. A check of an account (connect, TLS, greeting, CAPABILITY,
// LOGIN, LOGOUT) thus answers within 6 × 30 s whatever the server does.
#pragma once

#include <chrono>

namespace vantory::imap {

inline constexpr std::chrono::milliseconds default_connect_timeout = std::chrono::seconds(30);
inline constexpr std::chrono::milliseconds default_response_timeout = std::chrono::seconds(120);
inline constexpr std::chrono::milliseconds default_session_command_timeout = std::chrono::seconds(30);
inline constexpr std::chrono::milliseconds default_command_timeout = std::chrono::seconds(120);
inline constexpr std::chrono::milliseconds default_fetch_timeout = std::chrono::minutes(10);

struct Timeouts {
  // One TCP connect (each resolved address has its own), the TLS handshake
  // after it, and the wait for the greeting: each in total.
  std::chrono::milliseconds connect = default_connect_timeout;
  // The longest the server may stay silent while a response is awaited,
  // and the longest a command may take to send.
  std::chrono::milliseconds response = default_response_timeout;
  // The whole of CAPABILITY, LOGIN or LOGOUT, from sending to completion.
  std::chrono::milliseconds session_command = default_session_command_timeout;
  // The whole of LIST, EXAMINE, SELECT or UID SEARCH.
  std::chrono::milliseconds command = default_command_timeout;
  // The whole of one UID FETCH: it brings up to a batch of whole messages.
  // The time its caller takes over each message as it arrives is not
  // counted: a reader that falls behind is no slow server.
  std::chrono::milliseconds fetch = default_fetch_timeout;
};

}  // namespace vantory::imap
