/*
 * Helpers for UTF-8 and ASCII text: decoding and encoding code points, validating, trimming
 * Unicode white space, ASCII case folding, and cutting or abbreviating without splitting a
 * sequence. Decoding goes through sequence_length, which takes validity from utf8_sequence_length
 * and then assembles the code point. An invalid byte counts as a single unit: decode_utf8 returns
 * U+FFFD for it, and the trims stop at it.
 */
#include "vantory/util/text.h"

#include <algorithm>

#include <cstdint>
#include <cstring>

namespace vantory::util {

bool is_unicode_white_space(char32_t c) noexcept {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2000:
    case 0x2001:
    case 0x2002:
    case 0x2003:
    case 0x2004:
    case 0x2005:
    case 0x2006:
    case 0x2007:
    case 0x2008:
    case 0x2009:
    case 0x200A:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return false;
  }
}

namespace {

// Length of the valid UTF-8 sequence at `pos`, or 0 when it is invalid.
std::size_t sequence_length(std::string_view s, std::size_t pos, char32_t* out) noexcept {
  const std::size_t len = utf8_sequence_length(s, pos);
  if (len == 0 || !out) return len;
  const auto b0 = static_cast<unsigned char>(s[pos]);
  // The lead byte's bits: all 7 of ASCII, then 5, 4, 3.
  char32_t cp = len == 1 ? b0 : b0 & (0x7Fu >> len);
  // Each continuation byte adds its low six bits: C3 A9 gives 0xC3 & 0x1F = 0x03, then (0x03 << 6)
  // | 0x29 = 0xE9.
  for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
  *out = cp;
  return len;
}

}  // namespace

// Advancing one byte on an invalid sequence keeps any decoding loop moving.
char32_t decode_utf8(std::string_view text, std::size_t& pos) noexcept {
  char32_t cp = 0;
  const std::size_t len = sequence_length(text, pos, &cp);
  if (len == 0) {
    ++pos;
    return 0xFFFD;
  }
  pos += len;
  return cp;
}

// The width follows the value's range: 0xE9 is below 0x800, so it becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_valid_utf8(std::string_view bytes) noexcept {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Most text is ASCII: eight bytes at a time while none has its high bit.
    while (pos + 8 <= bytes.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + pos, sizeof word);
      // The mask tests the high bit of each of the eight bytes.
      if (word & 0x8080808080808080ull) break;
      pos += 8;
    }
    if (pos == bytes.size()) break;
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t len = sequence_length(bytes, pos, nullptr);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

std::string_view trim_start_unicode_white_space(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    const std::size_t len = sequence_length(text, pos, &cp);
    if (len == 0 || !is_unicode_white_space(cp)) break;
    pos += len;
  }
  return text.substr(pos);
}

std::string_view trim_end_unicode_white_space(std::string_view text) noexcept {
  std::size_t end = text.size();
  while (end > 0) {
    // Step back to the first byte of the last sequence (at most 4 bytes).
    std::size_t start = end - 1;
    // Backs over continuation bytes, but no further than a 4-byte sequence allows.
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    char32_t cp = 0;
    const std::size_t len = sequence_length(text, start, &cp);
    // A sequence that does not end exactly at `end`, such as stray continuation bytes, stops the
    // trim and is kept.
    if (len != end - start || !is_unicode_white_space(cp)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim_unicode_white_space(std::string_view text) noexcept {
  return trim_end_unicode_white_space(trim_start_unicode_white_space(text));
}

char to_lower_ascii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string to_lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_lower_ascii(c);
  return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) noexcept {
  // Different byte lengths never match; only A to Z fold, so non-ASCII bytes must be equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower_ascii(a[i]) != to_lower_ascii(b[i])) return false;
  }
  return true;
}

std::size_t utf8_announced_length(char lead) noexcept {
  const auto c = static_cast<unsigned char>(lead);
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  // ASCII, continuation and unused lead bytes all count as 1.
  return 1;
}

std::size_t utf8_incomplete_tail(std::string_view text) noexcept {
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, text.size()); ++back) {
    const char c = text[text.size() - back];
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
    // The first non-continuation byte from the end decides: E2 82 at the end announces 3 but has
    // 2, giving 2; C3 A9 announces 2, giving 0.
    return utf8_announced_length(c) > back ? back : 0;
  }
  return 0;
}

void cut_utf8(std::string& text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return;
  std::size_t end = max_bytes;
  // text[end] is the first byte dropped; while it is a continuation byte the cut backs up, at most
  // three bytes: 61 C3 A9 cut to 2 becomes "a".
  for (int i = 0; i < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++i) --end;
  text.resize(end);
}

std::string abbreviate(std::string_view text, std::size_t max_chars) {
  std::size_t pos = 0;
  std::size_t count = 0;
  while (pos < text.size() && count < max_chars) {
    decode_utf8(text, pos);
    ++count;
  }
  // Nothing was left out, so no ellipsis; otherwise the result has max_chars characters plus the
  // ellipsis.
  if (pos >= text.size()) return std::string(text);
  std::string out(text.substr(0, pos));
  out += "\u2026";
  return out;
}

}  // namespace vantory::util
