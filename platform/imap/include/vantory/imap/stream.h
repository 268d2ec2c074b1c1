// The byte stream under a session: plain TCP or TLS over TCP. Blocking,
// with a deadline on every call; a stop request (the stop token given when
// the stream was opened) ends a waiting call at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "vantory/util/result.h"

namespace vantory::imap {

using Deadline = std::chrono::steady_clock::time_point;

// An operating-system or TLS failure, as text ("Connection reset by peer
// (os error 104)", "Connection timed out (os error 110)").
struct IoError {
  std::string text;
  friend bool operator==(const IoError&, const IoError&) = default;
};

class Stream {
 public:
  virtual ~Stream() = default;
  // Waits for bytes and reads some (at least one); 0 at the end of the stream.
  virtual Result<std::size_t, IoError> read_some(std::span<char> into, Deadline deadline) = 0;
  virtual Result<void, IoError> write_all(std::string_view bytes, Deadline deadline) = 0;
};

}  // namespace vantory::imap
