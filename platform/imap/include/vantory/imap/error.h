// Why an IMAP command failed, told apart by kind. The display text never
// holds what the client sent: a refused argument is described, not quoted.
#pragma once

#include <cstdint>
#include <string>

namespace vantory::imap {

enum class ErrorKind : std::uint8_t {
  io,                // the stream failed or timed out
  bad,               // the server answered BAD
  no,                // the server answered NO
  connection_lost,   // the stream ended, or the server said BYE
  unparsable,        // the server sent something that is no response
  invalid_argument,  // refused before anything was sent
  login_disabled,    // the server announced LOGINDISABLED
};

struct Error {
  ErrorKind kind = ErrorKind::io;
  std::string detail;  // the I/O text, the server's text, what did not parse, ...

  static Error io(std::string text) { return {ErrorKind::io, std::move(text)}; }
  static Error connection_lost() { return {ErrorKind::connection_lost, {}}; }

  // "no response: Authentication failed.", "connection lost", ...
  std::string display() const;
  friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace vantory::imap
