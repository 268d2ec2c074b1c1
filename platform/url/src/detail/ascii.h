// ASCII character classes used throughout the parser (locale-free).
#pragma once

#include <string_view>

namespace vantory::url::detail {

// OR-ing with 0x20 folds ASCII upper case onto lower case, so one range check covers both;
// neighbours such as '@' and '[' land on '`' and '{', outside a to z.
constexpr bool is_ascii_alpha(int c) noexcept { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool is_ascii_digit(int c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alphanumeric(int c) noexcept { return is_ascii_alpha(c) || is_ascii_digit(c); }
constexpr bool is_hex_digit(int c) noexcept { return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// Meaningful only when is_hex_digit(c) holds; any other byte gives a meaningless number.
constexpr int hex_value(int c) noexcept { return is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
constexpr char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Case folding covers ASCII letters only; bytes at or above 0x80 must match exactly.
constexpr bool ascii_iequals(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace vantory::url::detail
