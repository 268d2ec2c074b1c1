// A non-blocking TCP socket with deadlines, woken at once by a stop request.
#pragma once

#include <sys/socket.h>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>

#include "vantory/imap/stream.h"

namespace vantory::imap::detail {

class Socket {
 public:
  // A socket of `family`, not yet connected.
  static Result<std::unique_ptr<Socket>, IoError> create(int family, std::stop_token stop);
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();

  Result<void, IoError> connect(const sockaddr* address, socklen_t length, Deadline deadline);
  Result<std::size_t, IoError> read_some(std::span<char> into, Deadline deadline);
  Result<void, IoError> write_all(std::string_view bytes, Deadline deadline);

 private:
  struct WakeOnStop {
    int wake_fd;
    void operator()() const noexcept;
  };

  Socket(int fd, int wake_fd, std::stop_token stop);
  // Waits until the socket is ready for `events`, the deadline passes or a
  // stop is requested.
  Result<void, IoError> wait(short events, Deadline deadline);

  int fd_;
  int wake_fd_;  // an eventfd the stop request writes to
  std::stop_token stop_;
  // Declared last: gone before the descriptors close.
  std::optional<std::stop_callback<WakeOnStop>> on_stop_;
};

IoError io_error(int errno_value);

class PlainStream final : public Stream {
 public:
  explicit PlainStream(std::unique_ptr<Socket> socket) : socket_(std::move(socket)) {}
  Result<std::size_t, IoError> read_some(std::span<char> into, Deadline deadline) override {
    return socket_->read_some(into, deadline);
  }
  Result<void, IoError> write_all(std::string_view bytes, Deadline deadline) override {
    return socket_->write_all(bytes, deadline);
  }

 private:
  std::unique_ptr<Socket> socket_;
};

}  // namespace vantory::imap::detail
