// TLS over a connected socket (OpenSSL). The socket I/O stays ours, through
// memory buffers, so deadlines, stop requests and MSG_NOSIGNAL hold for TLS
// as for plain streams.
#pragma once

#include <memory>
#include <string>

#include "socket.h"

namespace vantory::imap::detail {

// Handshakes with `host` as the name the certificate must carry (an address
// literal is checked against the certificate's IP addresses, and sent no
// server name). On failure, the error's text.
Result<std::unique_ptr<Stream>, std::string> start_tls(std::unique_ptr<Socket> socket, const std::string& host,
                                                       Deadline deadline);

}  // namespace vantory::imap::detail
