/*
 * Gives each parse error kind a fixed English message; the messages are string literals, so the
 * returned views stay valid for the program's whole run.
 */
#include "vantory/url/parse_error.h"

namespace vantory::url {

std::string_view ParseError::text() const noexcept {
  switch (kind) {
    case ParseErrorKind::relative_without_base: return "relative URL without a base";
    case ParseErrorKind::relative_to_opaque_base: return "relative URL against a base with an opaque path";
    case ParseErrorKind::missing_host: return "missing host";
    case ParseErrorKind::invalid_port: return "invalid port";
    case ParseErrorKind::invalid_ipv4: return "invalid IPv4 address";
    case ParseErrorKind::invalid_ipv6: return "invalid IPv6 address";
    case ParseErrorKind::invalid_host_character: return "invalid host character";
    case ParseErrorKind::invalid_domain_character: return "invalid domain character";
    case ParseErrorKind::invalid_domain: return "invalid international domain name";
    case ParseErrorKind::too_long: return "URL too long";
  }
  // Reached for any kind value the switch does not list, so text() always returns some message.
  return "invalid URL";
}

}  // namespace vantory::url
