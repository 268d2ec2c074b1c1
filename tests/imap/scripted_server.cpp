#include "scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vantory::imap::testing {

namespace {

// Bounds each poll, so a script waiting for a client that never connects or never speaks ends
// after ten seconds instead of hanging the test.
constexpr int wait_ms = 10'000;

// The zeroed address has port 0, so the kernel picks a free port, and getsockname reads it back
// into `port`.
int listen_on_loopback(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

// Binds to get a free loopback port, then closes it at once, leaving a port on which nothing
// listens.
std::uint16_t closed_port() {
  std::uint16_t port = 0;
  ::close(listen_on_loopback(port));
  return port;
}

// The tag is the text before the first space, or the whole line when there is none. `untagged`
// goes out ahead of the tagged completion, so "a1 LIST" with untagged "* X\r\n" gets "* X\r\na1 OK
// ...". Returns the rest of the command, or empty when the client closed, in which case nothing is
// sent.
std::string Peer::answer(std::string_view completion, std::string_view untagged) {
  const auto command = line();
  if (!command) return {};
  const std::size_t space = command->find(' ');
  const std::string tag = command->substr(0, space);
  send(std::string(untagged) + tag + " " + std::string(completion) + "\r\n");
  return space == std::string::npos ? std::string() : command->substr(space + 1);
}

// Discards lines until `line()` fails: the client closed, a read failed or `wait_ms` passed in
// silence.
void Peer::wait_for_close() {
  while (line()) {
  }
}

// Ends only when a send fails, which is how the script learns that the client has closed;
// MSG_NOSIGNAL turns that into a return value rather than SIGPIPE.
void Peer::repeat_until_closed(std::string_view bytes) {
  while (send(bytes)) {
  }
}

class SocketPeer final : public Peer {
 public:
  SocketPeer(ScriptedServer& server, int fd, SSL* ssl, int number) : server_(server), fd_(fd), ssl_(ssl) {
    number_ = number;
  }

  bool send(std::string_view bytes) override {
    // With TLS a single SSL_write is made; the plain path loops because ::send may take only part
    // of the bytes.
    if (ssl_) return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0;
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  std::optional<std::string> line() override {
    for (;;) {
      if (const std::size_t end = buffer_.find("\r\n"); end != std::string::npos) {
        std::string l = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return l;
      }
      pollfd p{fd_, POLLIN, 0};
      // Bytes OpenSSL has already decrypted do not show on the socket, so polling is skipped while
      // any are pending.
      if (!(ssl_ && SSL_pending(ssl_) > 0) && ::poll(&p, 1, wait_ms) <= 0) return std::nullopt;
      char chunk[4096];
      const int n = ssl_ ? SSL_read(ssl_, chunk, sizeof chunk) : static_cast<int>(::recv(fd_, chunk, sizeof chunk, 0));
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
      // `received_` is also read by the test thread and written by concurrent peers, hence the
      // lock.
      const std::lock_guard lock(server_.mutex_);
      server_.received_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  ScriptedServer& server_;
  int fd_;
  SSL* ssl_;
  std::string buffer_;
};

// The thread captures `this`, so the destructor must join it through `finish()` before the members
// go away.
ScriptedServer::ScriptedServer(Script script, std::optional<TlsIdentity> tls, int connections, bool concurrent) {
  listener_ = listen_on_loopback(port_);
  thread_ = std::thread([this, script = std::move(script), tls = std::move(tls), connections, concurrent] {
    serve(script, tls, connections, concurrent);
  });
}

ScriptedServer::~ScriptedServer() {
  finish();
  ::close(listener_);
}

// Shutting the listener down first lets a pending poll in `serve` return without POLLIN, which
// ends the accept loop early instead of waiting out `wait_ms`.
std::string ScriptedServer::finish() {
  if (thread_.joinable()) {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
  }
  return received();
}

std::string ScriptedServer::received() const {
  const std::lock_guard lock(mutex_);
  return received_;
}

void ScriptedServer::serve(Script script, std::optional<TlsIdentity> tls, int connections, bool concurrent) {
  SSL_CTX* ctx = nullptr;
  if (tls) {
    ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(ctx, tls->certificate_file.c_str());
    SSL_CTX_use_PrivateKey_file(ctx, tls->key_file.c_str(), SSL_FILETYPE_PEM);
  }
  // The script runs only after a successful handshake, and SSL_shutdown is sent only then. The
  // socket is closed in every case, which is what the client sees as the end of the session.
  const auto play = [&](int fd, int number) {
    SSL* ssl = nullptr;
    bool ready = true;
    if (ctx) {
      ssl = SSL_new(ctx);
      SSL_set_fd(ssl, fd);
      ready = SSL_accept(ssl) == 1;
    }
    if (ready) {
      SocketPeer peer(*this, fd, ssl, number);
      script(peer);
    }
    if (ssl) {
      if (ready) SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    ::close(fd);
  };
  std::vector<std::thread> running;
  for (int i = 0; i < connections; ++i) {
    pollfd p{listener_, POLLIN, 0};
    // A timeout, an error or a wake-up without POLLIN ends accepting, so fewer than `connections`
    // sessions may be served.
    if (::poll(&p, 1, wait_ms) <= 0 || (p.revents & POLLIN) == 0) break;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) break;
    if (concurrent) {
      running.emplace_back(play, fd, i);
    } else {
      play(fd, i);
    }
  }
  // Concurrent sessions use `ctx`, so they are joined before it is freed.
  for (std::thread& t : running) t.join();
  SSL_CTX_free(ctx);
}

}  // namespace vantory::imap::testing
