/*
 * Opens a connection to an IMAP endpoint. It resolves the host and port to stream addresses, tries
 * each address in turn until one TCP connect succeeds, and then either wraps the socket as a plain
 * stream or hands it to the TLS handshake. Each stage fails with its own kind of ConnectFailure,
 * so a caller can tell resolution, TCP and TLS failures apart. The stop token is given to each
 * socket and can end the address loop early.
 */
#include "vantory/imap/connect.h"

#include <netdb.h>

#include <cerrno>

#include "socket.h"
#include "tls.h"
#include "vantory/util/io_error.h"

namespace vantory::imap {

namespace {

// Deleter for the resolver's list, so that every return after getaddrinfo frees it.
struct AddrInfoFree {
  void operator()(addrinfo* a) const noexcept { ::freeaddrinfo(a); }
};

// EAI_SYSTEM means the cause is in errno, so the saved errno describes it instead of gai_strerror.
std::string resolver_text(int code, int saved_errno) {
  if (code == EAI_SYSTEM) return util::io_error_text(saved_errno);
  return ::gai_strerror(code);
}

}  // namespace

Result<std::unique_ptr<Stream>, ConnectFailure> open_stream(const Endpoint& endpoint, const Timeouts& timeouts,
                                                            std::stop_token stop) {
  const std::string port = std::to_string(endpoint.port);
  const std::string address_text = endpoint.host + ":" + port;

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The service is always the decimal text of endpoint.port, so no service-name lookup is needed.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int code = ::getaddrinfo(endpoint.host.c_str(), port.c_str(), &hints, &found);
  // errno is read right after the call, before anything else can overwrite it. It is used only for
  // EAI_SYSTEM.
  const int saved_errno = errno;
  std::unique_ptr<addrinfo, AddrInfoFree> addresses(found);
  if (code != 0) return Err{ResolveFailure{address_text, resolver_text(code, saved_errno)}};
  // A successful lookup that yields no address is still a resolve failure, with no text.
  if (!addresses) return Err{ResolveFailure{address_text, std::nullopt}};

  // Every address in the resolver's order ("localhost" may give ::1 before
  // 127.0.0.1); when all fail, the first one's failure says most.
  std::optional<IoError> first_failure;
  std::unique_ptr<detail::Socket> socket;
  for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
    auto created = detail::Socket::create(a->ai_family, stop);
    if (created) {
      auto connected =
          (*created)->connect(a->ai_addr, a->ai_addrlen, std::chrono::steady_clock::now() + timeouts.connect);
      if (connected) {
        socket = std::move(*created);
        break;
      }
      if (!first_failure) first_failure = std::move(connected).error();
    } else if (!first_failure) {
      first_failure = std::move(created).error();
    }
    // A stop request ends the loop after the current attempt, and the failure recorded so far is
    // reported.
    if (stop.stop_requested()) break;
  }
  // ECONNREFUSED is used only when no attempt recorded a failure.
  if (!socket) return Err{TcpFailure{first_failure.value_or(detail::io_error(ECONNREFUSED))}};

  if (endpoint.security == Security::plain) {
    return std::unique_ptr<Stream>(std::make_unique<detail::PlainStream>(std::move(socket)));
  }
  // The handshake gets its own deadline of timeouts.connect, counted from the end of the TCP
  // connect.
  auto tls = detail::start_tls(std::move(socket), endpoint.host, std::chrono::steady_clock::now() + timeouts.connect);
  if (!tls) return Err{TlsFailure{std::move(tls).error()}};
  return std::move(*tls);
}

}  // namespace vantory::imap
