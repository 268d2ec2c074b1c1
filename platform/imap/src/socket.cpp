/*
 * Wraps a non-blocking TCP descriptor and an eventfd so that every connect, read and write can be
 * cut short by a deadline or a stop request. create opens both descriptors and registers a stop
 * callback that writes to the eventfd. Each blocking step then goes through wait, which polls both
 * descriptors, retries on EINTR and turns errno into an IoError.
 */
#include "socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include "vantory/util/io_error.h"

namespace vantory::imap::detail {

IoError io_error(int errno_value) { return IoError{util::io_error_text(errno_value)}; }

void Socket::WakeOnStop::operator()() const noexcept {
  const std::uint64_t one = 1;
  // Adding 1 makes the eventfd readable, which ends any poll in wait; a failed write is ignored
  // because a stop callback may not throw.
  [[maybe_unused]] const auto n = ::write(wake_fd, &one, sizeof one);
}

Result<std::unique_ptr<Socket>, IoError> Socket::create(int family, std::stop_token stop) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Err{io_error(errno)};
  const int wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd < 0) {
    const int e = errno;
    ::close(fd);
    return Err{io_error(e)};
  }
  // Commands are small and strictly one at a time: send each at once.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return std::unique_ptr<Socket>(new Socket(fd, wake_fd, std::move(stop)));
}

Socket::Socket(int fd, int wake_fd, std::stop_token stop) : fd_(fd), wake_fd_(wake_fd), stop_(std::move(stop)) {
  // If a stop was already requested, the callback runs here at once, so the eventfd starts out
  // readable.
  on_stop_.emplace(stop_, WakeOnStop{wake_fd_});
}

Socket::~Socket() {
  // Unregistered first: the stop_callback's destructor waits for a callback that is running, so
  // none can write to a closed descriptor.
  on_stop_.reset();
  ::close(fd_);
  ::close(wake_fd_);
}

Result<void, IoError> Socket::wait(short events, Deadline deadline) {
  for (;;) {
    if (stop_.stop_requested()) return Err{io_error(ECANCELED)};
    // Rounded up: with 0.3 ms left, truncation would give 0 and a timeout before the deadline,
    // while ceil gives 1 ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Err{io_error(ETIMEDOUT)};
    pollfd fds[2] = {{fd_, events, 0}, {wake_fd_, POLLIN, 0}};
    // Capped at 60 s so the value fits an int; the loop then recomputes what is left and polls
    // again.
    const int n = ::poll(fds, 2, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Err{io_error(errno)};
    }
    // Checked before the socket, so a stop wins even when data is also ready.
    if (fds[1].revents != 0) return Err{io_error(ECANCELED)};
    // Errors and hang-ups are reported by the call that follows.
    if (fds[0].revents != 0) return ok;
  }
}

Result<void, IoError> Socket::connect(const sockaddr* address, socklen_t length, Deadline deadline) {
  if (::connect(fd_, address, length) == 0) return ok;
  // EINPROGRESS is the normal non-blocking answer, and after EINTR the connection also goes on in
  // the background, so both wait for writability.
  if (errno != EINPROGRESS && errno != EINTR) return Err{io_error(errno)};
  TRY(wait(POLLOUT, deadline));
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return Err{io_error(errno)};
  if (error != 0) return Err{io_error(error)};
  return ok;
}

Result<std::size_t, IoError> Socket::read_some(std::span<char> into, Deadline deadline) {
  for (;;) {
    if (stop_.stop_requested()) return Err{io_error(ECANCELED)};
    const ssize_t n = ::recv(fd_, into.data(), into.size(), 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Err{io_error(errno)};
    TRY(wait(POLLIN, deadline));
  }
}

Result<void, IoError> Socket::write_all(std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    if (stop_.stop_requested()) return Err{io_error(ECANCELED)};
    // MSG_NOSIGNAL: a peer that is gone is an error, not a SIGPIPE.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Err{io_error(errno)};
    TRY(wait(POLLOUT, deadline));
  }
  return ok;
}

}  // namespace vantory::imap::detail
