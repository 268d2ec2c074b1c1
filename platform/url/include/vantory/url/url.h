// Url: a parsed web address, following the WHATWG URL Standard.
//
// The address is kept as its serialization (href) plus the offsets of its
// components, so every getter is a view into one string and a parsed Url costs
// one allocation. Getters return views that stay valid until the Url is
// changed or destroyed. Parsing is safe from any number of threads at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vantory/url/parse_error.h"
#include "vantory/util/result.h"

namespace vantory::url {

namespace detail {
struct UrlParts;
}  // namespace detail

// What the host of a Url is. None: the URL has no host at all (mailto:x,
// sc:/path); Empty: a host that is the empty string (file:///x, sc://).
// NOLINTNEXTLINE(readability-identifier-naming): older spelling, kept until the parser is next reworked
enum class HostKind : std::uint8_t { None, Empty, Domain, Ipv4, Ipv6, Opaque };

class Url {
 public:
  // Parses an absolute address, or one relative to base.
  static util::Result<Url, ParseError> parse(std::string_view input);
  static util::Result<Url, ParseError> parse(std::string_view input, const Url& base);

  // The whole address, serialized.
  const std::string& href() const noexcept { return href_; }
  // The whole address, taken from a Url that goes away: no copy of it.
  std::string into_href() && noexcept { return std::move(href_); }
  // Scheme with its colon ("https:"), and without it ("https").
  std::string_view protocol() const noexcept;
  std::string_view scheme() const noexcept;
  std::string_view username() const noexcept;
  std::string_view password() const noexcept;
  // Host with ":port" when there is a port; hostname without it. IPv6
  // addresses keep their brackets. Empty when there is no host.
  std::string_view host() const noexcept;
  std::string_view hostname() const noexcept;
  HostKind host_kind() const noexcept { return host_kind_; }
  // The port, absent when none was given or it is the scheme's default.
  std::optional<std::uint16_t> port() const noexcept { return port_; }
  // The port in decimal, or empty.
  std::string_view port_text() const noexcept;
  std::string_view pathname() const noexcept;
  bool has_opaque_path() const noexcept { return opaque_path_; }
  // "?query", or empty when the query is absent or empty.
  std::string_view search() const noexcept;
  // The query without "?"; absent and empty are told apart.
  std::optional<std::string_view> query() const noexcept;
  // "#fragment", or empty when the fragment is absent or empty.
  std::string_view hash() const noexcept;
  // The fragment without "#"; absent and empty are told apart.
  std::optional<std::string_view> fragment() const noexcept;
  // The serialized origin: "scheme://host[:port]" for http(s), ws(s) and ftp
  // (and blob: URLs wrapping one of those); "null" otherwise.
  std::string origin() const;

  // Setters change nothing when the URL cannot carry that component, as the
  // standard's setters do: credentials need a non-empty host and a scheme
  // other than file. Values are percent-encoded as the parser would; a value
  // may be a view into this Url.
  void set_username(std::string_view value);
  void set_password(std::string_view value);
  // Standard setters: "" removes the component; a leading "?" / "#" is
  // dropped; tabs and newlines are removed; the rest is percent-encoded.
  void set_search(std::string_view value);
  void set_hash(std::string_view value);
  // Record setters: nullopt removes the component; any text (even empty) is
  // percent-encoded and kept whole.
  void set_query(std::optional<std::string_view> value);
  void set_fragment(std::optional<std::string_view> value);

  // The address without user name, password, query and fragment: what the
  // four setters given "", "", nullopt and nullopt leave, written once.
  Url without_credentials_query_and_fragment() const;

  friend bool operator==(const Url& a, const Url& b) noexcept { return a.href_ == b.href_; }

 private:
  static constexpr std::uint32_t absent = UINT32_MAX;

  Url() = default;
  static util::Result<Url, ParseError> parse_with(std::string_view input, const Url* base);
  static Url from_parts(const detail::UrlParts& parts);
  void to_parts(detail::UrlParts& parts) const;
  bool cannot_have_credentials() const noexcept;
  std::uint32_t path_end() const noexcept;
  std::uint32_t query_end() const noexcept;

  std::string href_;
  std::uint32_t scheme_end_ = 0;    // index of the scheme's ':'
  std::uint32_t username_end_ = 0;  // end of the username
  std::uint32_t host_begin_ = 0;
  std::uint32_t host_end_ = 0;
  std::uint32_t path_begin_ = 0;           // after any "/." that keeps "//" paths apart from a host
  std::uint32_t query_begin_ = absent;     // index of '?'
  std::uint32_t fragment_begin_ = absent;  // index of '#'
  std::optional<std::uint16_t> port_;
  HostKind host_kind_ = HostKind::None;
  bool opaque_path_ = false;
};

}  // namespace vantory::url
