/*
 * Builds an IMAP quoted string by escaping backslash and double quote, and refuses text that a
 * quoted string cannot carry.
 */
#include "vantory/imap/quote.h"

namespace vantory::imap {

Result<std::string, Error> quote_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '\r':
      case '\n':
      // Quoting has no escape for these bytes.
      case '\0': return Err{Error{ErrorKind::invalid_argument, "a quoted string cannot hold a line break or NUL"}};
      case '\\':
      case '"':
        out += '\\';
        out += c;
        break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace vantory::imap
