// The special schemes and their default ports.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantory::url::detail {

// NOLINTNEXTLINE(readability-identifier-naming): older spelling, kept until the parser is next reworked
enum class SchemeType : std::uint8_t { NotSpecial, Http, Https, Ws, Wss, Ftp, File };

inline constexpr std::uint16_t http_port = 80;
inline constexpr std::uint16_t https_port = 443;
inline constexpr std::uint16_t ftp_port = 21;

// scheme must already be lower case, as the parser leaves it.
constexpr SchemeType scheme_type(std::string_view scheme) noexcept {
  switch (scheme.size()) {
    case 2: return scheme == "ws" ? SchemeType::Ws : SchemeType::NotSpecial;
    case 3:
      if (scheme == "wss") return SchemeType::Wss;
      if (scheme == "ftp") return SchemeType::Ftp;
      return SchemeType::NotSpecial;
    case 4:
      if (scheme == "http") return SchemeType::Http;
      if (scheme == "file") return SchemeType::File;
      return SchemeType::NotSpecial;
    case 5: return scheme == "https" ? SchemeType::Https : SchemeType::NotSpecial;
    default: return SchemeType::NotSpecial;
  }
}

constexpr std::optional<std::uint16_t> default_port(SchemeType type) noexcept {
  switch (type) {
    case SchemeType::Http:
    case SchemeType::Ws: return http_port;
    case SchemeType::Https:
    case SchemeType::Wss: return https_port;
    case SchemeType::Ftp: return ftp_port;
    case SchemeType::File:
    case SchemeType::NotSpecial: break;
  }
  return std::nullopt;
}

}  // namespace vantory::url::detail
