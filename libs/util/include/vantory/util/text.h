// Small text helpers shared by every library.
#pragma once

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
