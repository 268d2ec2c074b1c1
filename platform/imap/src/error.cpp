/*
 * Turns an Error into the one-line text shown to a user: a prefix naming its kind, then the
 * detail. connection_lost and login_disabled leave the detail out.
 */
#include "vantory/imap/error.h"

namespace vantory::imap {

std::string Error::display() const {
  switch (kind) {
    case ErrorKind::io: return "I/O error: " + detail;
    case ErrorKind::bad: return "bad response: " + detail;
    case ErrorKind::no: return "no response: " + detail;
    case ErrorKind::connection_lost: return "connection lost";
    case ErrorKind::unparsable: return "unparsable response: " + detail;
    case ErrorKind::invalid_argument: return "invalid argument: " + detail;
    case ErrorKind::login_disabled:
      return "the server does not accept LOGIN on this connection (LOGINDISABLED); use TLS";
  }
  // Reached only for a kind outside the enumerators, which shows the bare detail.
  return detail;
}

}  // namespace vantory::imap
