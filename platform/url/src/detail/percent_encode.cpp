/*
 * Percent-encodes the bytes of a chosen encode set and decodes "%XX" escapes, both appending to a
 * caller's string so it can be reused; encoding copies each run of unencoded bytes in one append.
 */
#include "detail/percent_encode.h"

#include "detail/ascii.h"

namespace vantory::url::detail {

void append_percent_encoded_byte(unsigned char c, std::string& out) {
  static constexpr char hex[] = "0123456789ABCDEF";
  // The high nibble comes first, then the low one: byte 0xE9 becomes "%E9" and a space (0x20)
  // becomes "%20".
  const char encoded[3] = {'%', hex[c >> 4], hex[c & 0xF]};
  out.append(encoded, sizeof encoded);
}

void percent_encode_append(std::string_view input, EncodeSet set, std::string& out) {
  // Copy runs that need no encoding in one go: most text is such a run.
  std::size_t run = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto c = static_cast<unsigned char>(input[i]);
    if (in_encode_set(c, set)) {
      out.append(input.data() + run, i - run);
      append_percent_encoded_byte(c, out);
      run = i + 1;
    }
  }
  out.append(input.data() + run, input.size() - run);
}

void percent_decode_append(std::string_view input, std::string& out) {
  for (std::size_t i = 0; i < input.size(); ++i) {
    // A '%' without two hex digits after it is copied as it is, so "%4" at the end of the input or
    // "%zz" stays literal.
    if (input[i] == '%' && i + 2 < input.size() && is_hex_digit(input[i + 1]) && is_hex_digit(input[i + 2])) {
      out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
}

}  // namespace vantory::url::detail
