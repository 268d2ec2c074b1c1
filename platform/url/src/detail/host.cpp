/*
 * Turns the host text of a URL into its serialization and reports what kind of host it is.
 * parse_host tries a bracketed IPv6 address first, then keeps the host opaque for non-special
 * schemes. Otherwise it treats the host as a domain, lowering plain ASCII in one pass or else
 * percent-decoding into scratch and calling domain_to_ascii. A domain whose last label is a number
 * must then parse as IPv4 and is rewritten in dotted decimal. Every path writes out before it
 * returns a kind, and every failure comes back as a ParseError.
 */
#include "detail/host.h"

#include <array>
#include <cstdint>
#include <optional>

#include "detail/ascii.h"
#include "detail/idna.h"
#include "detail/percent_encode.h"

namespace vantory::url::detail {
namespace {

constexpr std::size_t ipv6_pieces = 8;
constexpr std::size_t ipv4_max_parts = 4;
// One above the largest 32-bit value; a capped number still fails parse_ipv4's range check, whose
// largest limit is this same value.
constexpr std::uint64_t ipv4_number_cap = std::uint64_t{1} << 32;
using Ipv6Address = std::array<std::uint16_t, ipv6_pieces>;

// Bit flags, so one table serves both the host and the domain test.
enum Forbidden : std::uint8_t { forbidden_in_host = 1, forbidden_in_domain = 2 };

// The listed bytes are forbidden in hosts and domains alike; all C0 controls, '%' and 0x7F are
// forbidden in domains only.
constexpr std::array<std::uint8_t, 256> make_forbidden_table() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned char c : {'\0', '\t', '\n', '\r', ' ', '#', '/', ':', '<', '>', '?', '@', '[', '\\', ']', '^', '|'}) {
    table[c] = forbidden_in_host | forbidden_in_domain;
  }
  for (int c = 0; c <= 0x1F; ++c) table[c] |= forbidden_in_domain;
  table['%'] |= forbidden_in_domain;
  table[0x7F] |= forbidden_in_domain;
  return table;
}
inline constexpr std::array<std::uint8_t, 256> forbidden = make_forbidden_table();

constexpr bool is_forbidden_host_code_point(unsigned char c) noexcept {
  return (forbidden[c] & forbidden_in_host) != 0;
}

constexpr bool is_forbidden_domain_code_point(unsigned char c) noexcept {
  return (forbidden[c] & forbidden_in_domain) != 0;
}

// The common case in one pass: an ASCII domain with nothing percent-encoded
// and no "xn--" label maps to its lower case (see domain_to_ascii). Returns
// false, leaving out unspecified, when the domain needs the full treatment.
bool lower_plain_ascii_domain(std::string_view input, std::string& out, bool& forbidden) {
  // Sized up front so each byte is written in place; when false is returned, the caller replaces
  // out anyway.
  out.resize(input.size());
  bool label_start = true;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || c == '%') return false;
    // The i + 3 bound ensures four bytes remain before "xn--" is compared.
    if (label_start && (c == 'x' || c == 'X') && i + 3 < input.size() && ascii_iequals(input.substr(i, 4), "xn--")) {
      return false;
    }
    // A forbidden byte does not end the fast path; it is only recorded, and parse_host reports it
    // once the domain is mapped.
    forbidden = forbidden || is_forbidden_domain_code_point(byte);
    out[i] = ascii_lower(c);
    label_start = c == '.';
  }
  return true;
}

// The IPv4 number parser. Fails only on text that is no number in its radix;
// values that do not fit are capped, as they fail the range checks anyway.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  // An empty part such as the middle of "1..2" is no number, so the whole address fails.
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  // "0x" alone leaves nothing to read and yields 0.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    unsigned digit;
    if (radix == 16) {
      if (!is_hex_digit(c)) return std::nullopt;
      digit = static_cast<unsigned>(hex_value(c));
    } else {
      if (!is_ascii_digit(c) || (radix == 8 && c > '7')) return std::nullopt;
      digit = static_cast<unsigned>(c - '0');
    }
    value = value * radix + digit;
    // Capping keeps value at or below 2^32, so value * 16 + 15 never overflows 64 bits.
    if (value > ipv4_number_cap) value = ipv4_number_cap;
  }
  return value;
}

// Splits on '.' into at most ipv4_max_parts + 1 parts (more means failure
// anyway), dropping one trailing empty part.
struct Ipv4Parts {
  std::array<std::string_view, ipv4_max_parts + 1> parts;
  std::size_t count = 0;
  bool too_many = false;
};

// For "1.2.3.4." the parts are "1", "2", "3" and "4", because the trailing empty part is dropped.
Ipv4Parts split_ipv4(std::string_view input) {
  Ipv4Parts result;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    const std::size_t end = dot == std::string_view::npos ? input.size() : dot;
    // The check comes before the store, so a sixth part sets too_many instead of writing past the
    // array.
    if (result.count == result.parts.size()) {
      result.too_many = true;
      return result;
    }
    result.parts[result.count++] = input.substr(start, end - start);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // The count > 1 guard keeps a lone empty part, which parse_ipv4_number then rejects.
  if (result.count > 1 && result.parts[result.count - 1].empty()) --result.count;
  return result;
}

// Looks only at the last label, ignoring one trailing dot. "example.com" gives false, "a.0x10" and
// "a.10." give true, and "." or empty input gives false.
bool ends_in_a_number(std::string_view input) {
  std::size_t end = input.size();
  if (end > 0 && input[end - 1] == '.') {
    if (end == 1) return false;
    --end;
  }
  const std::size_t dot = input.rfind('.', end - 1);
  const std::string_view last =
      input.substr(dot == std::string_view::npos ? 0 : dot + 1, end - (dot == std::string_view::npos ? 0 : dot + 1));
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && is_ascii_digit(c);
  // An all-digit label counts even when it is too long to be a valid number, so the host then
  // fails as IPv4 rather than passing as a domain.
  return all_digits || parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  const Ipv4Parts split = split_ipv4(input);
  if (split.too_many || split.count > ipv4_max_parts) return std::nullopt;
  std::array<std::uint64_t, ipv4_max_parts> numbers{};
  for (std::size_t i = 0; i < split.count; ++i) {
    const auto number = parse_ipv4_number(split.parts[i]);
    if (!number) return std::nullopt;
    numbers[i] = *number;
  }
  // Every part but the last is one byte of the address.
  for (std::size_t i = 0; i + 1 < split.count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last number fills the bytes the others left: 256^(5 - count).
  const std::uint64_t last = numbers[split.count - 1];
  // With two parts, as in "0x7f.1", the last must be below 2^24, and the address is 127 << 24 plus
  // 1, which is 127.0.0.1. With four parts, a last part of 256 fails.
  if (last >= (std::uint64_t{1} << (8 * (5 - split.count)))) return std::nullopt;
  std::uint64_t address = last;
  // Part i goes to byte 3 - i, counting from the least significant, so the first part lands in the
  // top byte.
  for (std::size_t i = 0; i + 1 < split.count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

// Digits are collected least significant first, then written in reverse; the do-while writes "0"
// for zero.
void append_decimal(unsigned value, std::string& out) {
  char digits[10];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

// Replaces out, most significant byte first.
void serialize_ipv4(std::uint32_t address, std::string& out) {
  out.clear();
  for (int shift = 24; shift >= 0; shift -= 8) {
    append_decimal((address >> shift) & 0xFF, out);
    if (shift != 0) out += '.';
  }
}

// at() returns -1 past the end, so every look-ahead is bounds-checked. compress records the piece
// index where "::" stood.
std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const std::size_t n = input.size();
  auto at = [&](std::size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : -1; };

  // A single leading ':' fails. A leading "::" reserves piece 0 as zero, so "::1" puts 1 in piece
  // 1 and sets compress to 1.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (at(p) != -1) {
    // A ninth piece is an error.
    if (piece == ipv6_pieces) return std::nullopt;
    // A ':' at the top of the loop is the second colon of "::", because the first was consumed
    // after the previous piece. It reserves one zero piece, so "::" always stands for at least one
    // zero; a second "::" fails.
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four hex digits are taken; a fifth one reaches the check at 419 and fails.
    while (length < 4 && is_hex_digit(at(p))) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      // The hex digits just read are read again as the first decimal number of the IPv4 part.
      p -= length;
      // The IPv4 part needs two free pieces.
      if (piece > ipv6_pieces - 2) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          // Numbers after the first must follow a dot, and there can be at most four numbers.
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (!is_ascii_digit(at(p))) return std::nullopt;
        while (is_ascii_digit(at(p))) {
          const int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        // Two decimal numbers are packed into each 16-bit piece, high byte first.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A trailing single ':', as in "1:2:", fails.
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  // Moves the pieces written after the "::" to the end of the address. For "::1", piece is 2 and
  // compress is 1, so one swap moves address[1] to address[7].
  if (compress) {
    std::size_t swaps = piece - *compress;
    piece = ipv6_pieces - 1;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != ipv6_pieces) {
    return std::nullopt;
  }
  return address;
}

void serialize_ipv6(const Ipv6Address& address, std::string& out) {
  // Compress the first longest run of two or more zero pieces.
  std::size_t best_start = ipv6_pieces, best_length = 1;
  for (std::size_t i = 0; i < ipv6_pieces;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < ipv6_pieces && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char hex[] = "0123456789abcdef";
  out.clear();
  out += '[';
  // Set after the "::" so that the rest of the compressed zero run is skipped.
  bool ignore0 = false;
  for (std::size_t i = 0; i < ipv6_pieces; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == best_start) {
      // At index 0 the full "::" is needed, since no earlier piece wrote a ':'. [1,0,0,0,0,0,0,2]
      // serializes as "[1::2]".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    const unsigned v = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (v >> shift) & 0xF;
      // Leading zero digits are dropped, but a piece always prints at least one digit, in lower
      // case.
      if (digit != 0 || started || shift == 0) {
        out += hex[digit];
        started = true;
      }
    }
    if (i != ipv6_pieces - 1) out += ':';
  }
  out += ']';
}

// Any forbidden host code point fails. '%' is allowed and left undecoded, and the rest is
// percent-encoded with c0_control_set.
util::Result<HostKind, ParseError> parse_opaque_host(std::string_view input, std::string& out) {
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return util::Err{ParseError{ParseErrorKind::invalid_host_character}};
    }
  }
  out.clear();
  percent_encode_append(input, c0_control_set, out);
  // An empty host text gives HostKind::Empty, not Opaque.
  return out.empty() ? HostKind::Empty : HostKind::Opaque;
}

}  // namespace

util::Result<HostKind, ParseError> parse_host(std::string_view input, bool not_special, std::string& out,
                                              std::string& scratch) {
  if (!input.empty() && input.front() == '[') {
    // "[" alone fails here as well, because its last byte is not ']'.
    if (input.back() != ']' || input.size() < 2) {
      return util::Err{ParseError{ParseErrorKind::invalid_ipv6}};
    }
    // The brackets are stripped before parsing and added back by serialize_ipv6.
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return util::Err{ParseError{ParseErrorKind::invalid_ipv6}};
    serialize_ipv6(*address, out);
    return HostKind::Ipv6;
  }
  if (not_special) return parse_opaque_host(input, out);

  bool forbidden = false;
  // The fast path gives up on non-ASCII bytes, on '%' and on any "xn--" label.
  if (!lower_plain_ascii_domain(input, out, forbidden)) {
    std::string_view domain = input;
    // Decoding happens only when a '%' is present; decoded bytes may be UTF-8, which
    // domain_to_ascii handles.
    if (input.find('%') != std::string_view::npos) {
      scratch.clear();
      percent_decode_append(input, scratch);
      domain = scratch;
    }
    // TRY returns the invalid_domain error to the caller.
    TRY(domain_to_ascii(domain, out));
    // Forbidden bytes are checked in the mapped output, since mapping can introduce them.
    for (char c : out) forbidden = forbidden || is_forbidden_domain_code_point(static_cast<unsigned char>(c));
  }
  if (forbidden) return util::Err{ParseError{ParseErrorKind::invalid_domain_character}};
  if (ends_in_a_number(out)) {
    const auto address = parse_ipv4(out);
    if (!address) return util::Err{ParseError{ParseErrorKind::invalid_ipv4}};
    serialize_ipv4(*address, out);
    return HostKind::Ipv4;
  }
  return HostKind::Domain;
}

}  // namespace vantory::url::detail
