// Percent-encode sets and percent-encoding/decoding of UTF-8 text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantory::url::detail {

// One bit per set; a byte's table entry holds the sets it belongs to. Every
// byte of a non-ASCII code point is in every set.
enum EncodeSet : std::uint8_t {
  c0_control_set = 1 << 0,
  fragment_set = 1 << 1,
  query_set = 1 << 2,
  special_query_set = 1 << 3,
  path_set = 1 << 4,
  userinfo_set = 1 << 5,
  component_set = 1 << 6,
};

constexpr std::array<std::uint8_t, 256> make_encode_table() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const bool c0 = c < 0x20 || c > 0x7E;
    const bool fragment = c0 || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    const bool query = c0 || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    const bool special_query = query || c == '\'';
    const bool path = query || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
    const bool userinfo =
        path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') || c == '|';
    const bool component = userinfo || (c >= '$' && c <= '&') || c == '+' || c == ',';
    table[c] =
        static_cast<std::uint8_t>((c0 ? c0_control_set : 0) | (fragment ? fragment_set : 0) | (query ? query_set : 0) |
                                  (special_query ? special_query_set : 0) | (path ? path_set : 0) |
                                  (userinfo ? userinfo_set : 0) | (component ? component_set : 0));
  }
  return table;
}

inline constexpr std::array<std::uint8_t, 256> encode_table = make_encode_table();

inline bool in_encode_set(unsigned char c, EncodeSet set) noexcept { return (encode_table[c] & set) != 0; }

// Appends "%XX" (upper-case hex) for c.
void append_percent_encoded_byte(unsigned char c, std::string& out);

// Appends input to out, percent-encoding the bytes in set.
void percent_encode_append(std::string_view input, EncodeSet set, std::string& out);

// Appends input to out with every "%XX" (hex XX) replaced by its byte.
void percent_decode_append(std::string_view input, std::string& out);

}  // namespace vantory::url::detail
