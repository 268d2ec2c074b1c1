#include "vantory/url/parse_error.h"

namespace vantory::url {

std::string_view ParseError::text() const noexcept {
  switch (kind) {
    case ParseErrorKind::RelativeWithoutBase: return "relative URL without a base";
    case ParseErrorKind::RelativeToOpaqueBase: return "relative URL against a base with an opaque path";
    case ParseErrorKind::MissingHost: return "missing host";
    case ParseErrorKind::InvalidPort: return "invalid port";
    case ParseErrorKind::InvalidIpv4: return "invalid IPv4 address";
    case ParseErrorKind::InvalidIpv6: return "invalid IPv6 address";
    case ParseErrorKind::InvalidHostCharacter: return "invalid host character";
    case ParseErrorKind::InvalidDomainCharacter: return "invalid domain character";
    case ParseErrorKind::InvalidDomain: return "invalid international domain name";
    case ParseErrorKind::TooLong: return "URL too long";
  }
  return "invalid URL";
}

}  // namespace vantory::url
