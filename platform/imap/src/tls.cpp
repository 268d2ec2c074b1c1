/*
 * Runs an OpenSSL client session over memory buffers while the Socket does all the network I/O.
 * start_tls sets up certificate checks against the host, attaches two memory BIOs and hands
 * everything to a TlsStream, which handshakes before it is returned. Each TlsStream operation
 * calls OpenSSL, then flush moves the bytes OpenSSL queued into the socket. When OpenSSL wants
 * input, fill reads one socket chunk into the incoming buffer and the call is retried.
 */
#include "tls.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <array>

namespace vantory::imap::detail {

namespace {

struct SslCtxFree {
  void operator()(SSL_CTX* c) const noexcept { SSL_CTX_free(c); }
};
struct SslFree {
  void operator()(SSL* s) const noexcept { SSL_free(s); }
};

// The first queued OpenSSL error, or `fallback`; the queue is emptied.
std::string openssl_error(std::string fallback) {
  // Only the first error is kept; clearing the rest stops stale entries from confusing the next
  // SSL_get_error.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return fallback;
  std::array<char, 256> text{};
  ERR_error_string_n(code, text.data(), text.size());
  return text.data();
}

bool is_address_literal(const std::string& host) {
  // An in6_addr is large enough for the result of either family.
  in6_addr address;
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 || ::inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

class TlsStream final : public Stream {
 public:
  TlsStream(std::unique_ptr<Socket> socket, std::unique_ptr<SSL_CTX, SslCtxFree> ctx, std::unique_ptr<SSL, SslFree> ssl,
            BIO* in, BIO* out)
      : socket_(std::move(socket)), ctx_(std::move(ctx)), ssl_(std::move(ssl)), in_(in), out_(out) {}

  Result<void, std::string> handshake(Deadline deadline) {
    for (;;) {
      ERR_clear_error();
      const int r = SSL_do_handshake(ssl_.get());
      // Flushed before the result is judged, so a ClientHello, or an alert after a failure, still
      // reaches the server.
      if (auto sent = flush(deadline); !sent) return Err{sent.error().text};
      if (r == 1) return ok;
      const int error = SSL_get_error(ssl_.get(), r);
      if (error == SSL_ERROR_WANT_READ) {
        auto filled = fill(deadline);
        if (!filled) return Err{filled.error().text};
        if (*filled == 0) return Err{std::string("the server closed the connection during the TLS handshake")};
        continue;
      }
      // A failed certificate check is reported through its verify result, which reads better than
      // the queued error.
      const long verify = SSL_get_verify_result(ssl_.get());
      if (verify != X509_V_OK) {
        ERR_clear_error();
        return Err{std::string("certificate verify failed: ") + X509_verify_cert_error_string(verify)};
      }
      return Err{openssl_error("TLS handshake failed")};
    }
  }

  Result<std::size_t, IoError> read_some(std::span<char> into, Deadline deadline) override {
    for (;;) {
      ERR_clear_error();
      // Capped at 2^30 bytes so the length fits SSL_read's int.
      const int n = SSL_read(ssl_.get(), into.data(), static_cast<int>(std::min<std::size_t>(into.size(), 1 << 30)));
      if (n > 0) return static_cast<std::size_t>(n);
      const int error = SSL_get_error(ssl_.get(), n);
      // The server ended TLS with close_notify.
      if (error == SSL_ERROR_ZERO_RETURN) return std::size_t{0};
      if (error != SSL_ERROR_WANT_READ) return Err{IoError{openssl_error("TLS read failed")}};
      // Post-handshake messages (session tickets, key updates) may want an answer.
      TRY(flush(deadline));
      // A peer that closes without close_notify ends the stream all the same.
      if (TRY(fill(deadline)) == 0) return std::size_t{0};
    }
  }

  Result<void, IoError> write_all(std::string_view bytes, Deadline deadline) override {
    while (!bytes.empty()) {
      ERR_clear_error();
      const int n = SSL_write(ssl_.get(), bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 30)));
      // Each accepted piece is flushed at once, so nothing stays behind in the outgoing buffer.
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        TRY(flush(deadline));
        continue;
      }
      const int error = SSL_get_error(ssl_.get(), n);
      if (error != SSL_ERROR_WANT_READ) return Err{IoError{openssl_error("TLS write failed")}};
      TRY(flush(deadline));
      // A server that is gone while a write waits for its reply leaves bytes unsent, so this is an
      // error, not an end of stream.
      if (TRY(fill(deadline)) == 0) return Err{IoError{"the server closed the connection"}};
    }
    return ok;
  }

 private:
  // Sends what OpenSSL has written to its outgoing buffer.
  Result<void, IoError> flush(Deadline deadline) {
    std::array<char, 16384> chunk;
    for (;;) {
      const int n = BIO_read(out_, chunk.data(), static_cast<int>(chunk.size()));
      // With eof_return set to -1, an empty buffer reads -1, which ends the loop.
      if (n <= 0) return ok;
      TRY(socket_->write_all(std::string_view(chunk.data(), static_cast<std::size_t>(n)), deadline));
    }
  }

  // Reads from the socket into OpenSSL's incoming buffer; 0 at the end.
  Result<std::size_t, IoError> fill(Deadline deadline) {
    std::array<char, 65536> chunk;
    const std::size_t n = TRY(socket_->read_some(chunk, deadline));
    // A memory buffer that takes fewer bytes than it was given is reported as a failure.
    if (n > 0 && BIO_write(in_, chunk.data(), static_cast<int>(n)) != static_cast<int>(n)) {
      return Err{IoError{openssl_error("TLS buffer write failed")}};
    }
    return n;
  }

  std::unique_ptr<Socket> socket_;
  std::unique_ptr<SSL_CTX, SslCtxFree> ctx_;
  std::unique_ptr<SSL, SslFree> ssl_;  // owns both memory buffers
  BIO* in_;
  BIO* out_;
};

}  // namespace

Result<std::unique_ptr<Stream>, std::string> start_tls(std::unique_ptr<Socket> socket, const std::string& host,
                                                       Deadline deadline) {
  // Empties the queue so openssl_error reports only errors from this setup.
  ERR_clear_error();
  std::unique_ptr<SSL_CTX, SslCtxFree> ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx) return Err{openssl_error("cannot create a TLS context")};
  // The system's trust store; OpenSSL reads SSL_CERT_FILE and SSL_CERT_DIR
  // here. The minimum protocol version stays OpenSSL's default.
  if (SSL_CTX_set_default_verify_paths(ctx.get()) != 1) {
    return Err{openssl_error("cannot load the system's trusted certificates")};
  }
  // With no callback, a certificate that fails verification aborts the handshake.
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);

  std::unique_ptr<SSL, SslFree> ssl(SSL_new(ctx.get()));
  if (!ssl) return Err{openssl_error("cannot create a TLS session")};
  // Address literals are checked against the certificate's IP entries and get no SNI, since TLS
  // server names may not be addresses.
  if (is_address_literal(host)) {
    if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), host.c_str()) != 1) {
      return Err{openssl_error("cannot set the address to verify")};
    }
  } else {
    if (SSL_set1_host(ssl.get(), host.c_str()) != 1) return Err{openssl_error("cannot set the host name to verify")};
    if (SSL_set_tlsext_host_name(ssl.get(), host.c_str()) != 1) {
      return Err{openssl_error("cannot set the server name")};
    }
  }
  BIO* in = BIO_new(BIO_s_mem());
  BIO* out = BIO_new(BIO_s_mem());
  if (!in || !out) {
    // Either pointer may be null here; BIO_free accepts a null pointer.
    BIO_free(in);
    BIO_free(out);
    return Err{openssl_error("cannot create TLS buffers")};
  }
  // Empty buffers mean "wait for more", not the end of the stream.
  BIO_set_mem_eof_return(in, -1);
  BIO_set_mem_eof_return(out, -1);
  // From here the session owns both buffers, and TlsStream only borrows in and out.
  SSL_set_bio(ssl.get(), in, out);
  SSL_set_connect_state(ssl.get());

  auto stream = std::make_unique<TlsStream>(std::move(socket), std::move(ctx), std::move(ssl), in, out);
  // If the handshake fails, the stream, and with it the socket, is destroyed on return.
  TRY(stream->handshake(deadline));
  return std::unique_ptr<Stream>(std::move(stream));
}

}  // namespace vantory::imap::detail
