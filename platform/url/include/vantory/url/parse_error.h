// ParseError: why a web address could not be parsed.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantory::url {

enum class ParseErrorKind : std::uint8_t {
  RelativeWithoutBase,     // no scheme and no base to resolve against
  RelativeToOpaqueBase,    // no scheme, and the base has an opaque path
  MissingHost,             // a special scheme or credentials need a host
  InvalidPort,             // not digits, or above 65535
  InvalidIpv4,             // a host ending in a number that is no IPv4 address
  InvalidIpv6,             // a bracketed host that is no IPv6 address
  InvalidHostCharacter,    // a forbidden code point in an opaque host
  InvalidDomainCharacter,  // a forbidden code point in a domain
  InvalidDomain,           // rejected by IDNA processing, or empty once mapped
  TooLong,                 // the serialization would reach 4 GiB
};

struct ParseError {
  ParseErrorKind kind;

  // A short English phrase for error texts. It never quotes the input, which
  // may hold credentials.
  std::string_view text() const noexcept;

  friend bool operator==(const ParseError&, const ParseError&) = default;
};

}  // namespace vantory::url
