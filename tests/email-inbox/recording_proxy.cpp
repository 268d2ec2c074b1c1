#include "recording_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vantory::email_inbox::testing {

struct RecordingProxy::Connection {
  int client = -1;
  int server = -1;
  std::string sent;  // by the client; guarded by the proxy's mutex
};

namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// Moves the bytes of one recv, up to 64 KiB, and returns false on end of stream, a receive error
// or a failed send, which ends the pump loop. The bytes are recorded before they are sent, so keep
// can hold data the peer never got. Send runs in a loop because it may write only part of the
// chunk. MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
bool forward(int from, int to, std::string* keep, std::mutex& mutex) {
  char chunk[65536];
  const ssize_t n = ::recv(from, chunk, sizeof chunk, 0);
  if (n <= 0) return false;
  if (keep) {
    std::lock_guard lock(mutex);
    keep->append(chunk, static_cast<std::size_t>(n));
  }
  for (ssize_t done = 0; done < n;) {
    const ssize_t w = ::send(to, chunk + done, static_cast<std::size_t>(n - done), MSG_NOSIGNAL);
    if (w <= 0) return false;
    done += w;
  }
  return true;
}

}  // namespace

RecordingProxy::RecordingProxy(std::uint16_t upstream_port) : upstream_port_(upstream_port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the kernel pick a free port, and getsockname reads the chosen one back into
  // address for port_.
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

RecordingProxy::~RecordingProxy() {
  ::shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (const auto& c : connections_) ::shutdown(c->client, SHUT_RDWR);
  }
  for (std::thread& t : pumps_) t.join();
  for (const auto& c : connections_) {
    ::close(c->client);
    ::close(c->server);
  }
  ::close(listener_);
}

void RecordingProxy::accept_loop() {
  for (;;) {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    auto c = std::make_shared<Connection>();
    c->client = client;
    c->server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in upstream = loopback(upstream_port_);
    if (::connect(c->server, reinterpret_cast<const sockaddr*>(&upstream), sizeof upstream) != 0) {
      ::shutdown(client, SHUT_RDWR);
    }
    std::lock_guard lock(mutex_);
    connections_.push_back(c);
    pumps_.emplace_back([this, c] {
      pollfd fds[2] = {{c->client, POLLIN, 0}, {c->server, POLLIN, 0}};
      for (;;) {
        if (::poll(fds, 2, -1) <= 0) break;
        if (fds[0].revents != 0 && !forward(c->client, c->server, &c->sent, mutex_)) break;
        if (fds[1].revents != 0 && !forward(c->server, c->client, nullptr, mutex_)) break;
      }
      ::shutdown(c->client, SHUT_RDWR);
      ::shutdown(c->server, SHUT_RDWR);
    });
  }
}

std::vector<std::vector<std::string>> RecordingProxy::commands() const {
  std::lock_guard lock(mutex_);
  std::vector<std::vector<std::string>> out;
  for (const auto& c : connections_) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    // Only lines ending in CRLF are taken, so a partial last line is left out until its CRLF
    // arrives. For "a1 SELECT INBOX\r\n" the text before the first space is dropped, giving
    // "SELECT INBOX"; a line with no space is kept whole.
    for (std::size_t end; (end = c->sent.find("\r\n", at)) != std::string::npos; at = end + 2) {
      const std::string line = c->sent.substr(at, end - at);
      const std::size_t space = line.find(' ');
      lines.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    out.push_back(std::move(lines));
  }
  return out;
}

}  // namespace vantory::email_inbox::testing
