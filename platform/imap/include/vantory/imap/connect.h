// Opening the stream to a server: resolve, TCP connect, and for TLS the
// handshake with the server's certificate checked against the system's
// trust store (SSL_CERT_FILE and SSL_CERT_DIR are honoured) and the host.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

#include "vantory/imap/stream.h"
#include "vantory/imap/timeouts.h"
#include "vantory/util/result.h"

namespace vantory::imap {

enum class Security : std::uint8_t {
  plain,  // no encryption
  tls,    // TLS from the first byte
};

struct Endpoint {
  std::string host;  // a name or an address literal; also the name the certificate must carry
  std::uint16_t port = 0;
  Security security = Security::plain;
};

// The name did not resolve: `address` is host, a colon and the port;
// `reason` the resolver's text, none when it answered with no address.
struct ResolveFailure {
  std::string address;
  std::optional<std::string> reason;
  friend bool operator==(const ResolveFailure&, const ResolveFailure&) = default;
};
// No address accepted the connection: the failure of the first one.
struct TcpFailure {
  IoError error;
  friend bool operator==(const TcpFailure&, const TcpFailure&) = default;
};
// The TLS setup or handshake failed (an untrusted or mismatched
// certificate, a protocol error, a time-out).
struct TlsFailure {
  std::string text;
  friend bool operator==(const TlsFailure&, const TlsFailure&) = default;
};
using ConnectFailure = std::variant<ResolveFailure, TcpFailure, TlsFailure>;

// Tries every resolved address in order. The lookup itself blocks the
// calling thread and is not interrupted by `stop`; everything after it is.
Result<std::unique_ptr<Stream>, ConnectFailure> open_stream(const Endpoint& endpoint, const Timeouts& timeouts,
                                                            std::stop_token stop = {});

}  // namespace vantory::imap
