// How long the client waits: the program's values live here, tests pass
// shorter ones.
#pragma once

#include <chrono>

namespace vantory::imap {

inline constexpr std::chrono::milliseconds default_connect_timeout = std::chrono::seconds(30);
inline constexpr std::chrono::milliseconds default_response_timeout = std::chrono::seconds(120);

struct Timeouts {
  // One TCP connect (each resolved address has its own), and the TLS
  // handshake after it.
  std::chrono::milliseconds connect = default_connect_timeout;
  // The longest the server may stay silent while a response is awaited,
  // and the longest a command may take to send.
  std::chrono::milliseconds response = default_response_timeout;
};

}  // namespace vantory::imap
