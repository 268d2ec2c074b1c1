#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "vantory/util/json/mapping.h"

namespace vantory::email_inbox {

enum class TlsMode {
  plain,         // plain TCP, no encryption
  tls_implicit,  // TLS from the first byte
};

inline constexpr std::array<std::string_view, 2> tls_mode_names{"plain", "tls_implicit"};
constexpr std::span<const std::string_view> json_variant_names(util::json::Tag<TlsMode>) { return tls_mode_names; }

// IMAP connection settings. The password lives in memory only: it is never
// written to a file by this library and never part of an error text.
struct ImapConfig {
  std::string host;
  std::uint16_t port = 0;
  std::string username;
  std::string password;
  TlsMode tls_mode = TlsMode::plain;

  static constexpr std::string_view json_name = "ImapConfig";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("host", &ImapConfig::host), json::field("port", &ImapConfig::port),
                      json::field("username", &ImapConfig::username), json::field("password", &ImapConfig::password),
                      json::field("tls_mode", &ImapConfig::tls_mode)};
  }
  friend bool operator==(const ImapConfig&, const ImapConfig&) = default;
};

}  // namespace vantory::email_inbox
