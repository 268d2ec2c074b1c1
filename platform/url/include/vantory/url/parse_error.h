// ParseError: why a web address could not be parsed.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantory::url {

enum class ParseErrorKind : std::uint8_t {
  relative_without_base,     // no scheme and no base to resolve against
  relative_to_opaque_base,   // no scheme, and the base has an opaque path
  missing_host,              // a special scheme or credentials need a host
  invalid_port,              // not digits, or above 65535
  invalid_ipv4,              // a host ending in a number that is no IPv4 address
  invalid_ipv6,              // a bracketed host that is no IPv6 address
  invalid_host_character,    // a forbidden code point in an opaque host
  invalid_domain_character,  // a forbidden code point in a domain
  invalid_domain,            // rejected by IDNA processing, or empty once mapped
  too_long,                  // the serialization would reach 4 GiB
};

struct ParseError {
  ParseErrorKind kind;

  // A short English phrase for error texts. It never quotes the input, which
  // may hold credentials.
  std::string_view text() const noexcept;

  friend bool operator==(const ParseError&, const ParseError&) = default;
};

}  // namespace vantory::url
