// Small text helpers shared by every library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantory::util {

// True for the code points of Unicode's White_Space property (never isspace:
// that depends on the C locale and misses the non-ASCII spaces).
bool is_unicode_white_space(char32_t c) noexcept;

// Removes White_Space code points from both ends. The text must be valid
// UTF-8; bytes of an invalid sequence are never taken for white space.
std::string_view trim_unicode_white_space(std::string_view text) noexcept;
std::string_view trim_start_unicode_white_space(std::string_view text) noexcept;
std::string_view trim_end_unicode_white_space(std::string_view text) noexcept;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes) noexcept;

// ASCII case-insensitive comparison; other bytes must match exactly.
bool iequals_ascii(std::string_view a, std::string_view b) noexcept;
char to_lower_ascii(char c) noexcept;
std::string to_lower_ascii(std::string_view text);

// Decodes one code point of valid UTF-8 at `pos`, advancing `pos`. Returns
// U+FFFD and advances one byte on an invalid sequence.
char32_t decode_utf8(std::string_view text, std::size_t& pos) noexcept;
// The bytes of the valid UTF-8 sequence at `pos` (1 to 4), or 0 where
// decode_utf8 gives U+FFFD for one byte. Inline: the JSON writer checks
// every character that is not ASCII with it.
inline std::size_t utf8_sequence_length(std::string_view text, std::size_t pos) noexcept {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  const std::size_t left = text.size() - pos;
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  // 0x80-0xC1: a continuation byte, or the lead of an overlong form.
  if (lead < 0xC2 || lead > 0xF4) return 0;
  // The second byte's range keeps out the overlong forms (after E0, F0),
  // the surrogates (after ED) and what lies above U+10FFFF (after F4).
  if (lead < 0xE0) return left >= 2 && continuation(at(1)) ? 2 : 0;
  if (lead < 0xF0) {
    if (left < 3) return 0;
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return at(1) >= low && at(1) <= high && continuation(at(2)) ? 3 : 0;
  }
  if (left < 4) return 0;
  const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
  return at(1) >= low && at(1) <= high && continuation(at(2)) && continuation(at(3)) ? 4 : 0;
}
// The bytes a UTF-8 sequence's first byte announces (2 to 4); 1 for ASCII,
// a continuation byte or a byte that starts no sequence.
std::size_t utf8_announced_length(char lead) noexcept;
// The bytes at the end of `text` that begin a character it does not finish
// (0 to 3): a text read in pieces holds them back for the next piece.
std::size_t utf8_incomplete_tail(std::string_view text) noexcept;
// Appends the UTF-8 form of a scalar value.
void append_utf8(std::string& out, char32_t c);

// Cuts `text` to at most `max_bytes` without splitting a UTF-8 character:
// the cut backs off over the continuation bytes (at most three) of one it
// would split. Bytes that are not UTF-8 lose at most three more.
void cut_utf8(std::string& text, std::size_t max_bytes);

// Shortens a text for an error message: at most `max_chars` code points,
// followed by "…" when cut. Error texts never quote outside values in full.
std::string abbreviate(std::string_view text, std::size_t max_chars = 32);

}  // namespace vantory::util
