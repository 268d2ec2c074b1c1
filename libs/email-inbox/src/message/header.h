// Header values and address lists of a parsed message.
#pragma once

#include <gmime/gmime.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantory/email_inbox/email_slice.h"
#include "vantory/util/result.h"

namespace vantory::email_inbox::message {

// The syntax header blocks share: a blank is a space or a tab; a field's
// name is what precedes its colon, less blanks at its ends, and has no
// blank or control character.
bool is_header_blank(char c);
std::string_view trim_header_blanks(std::string_view s);
bool is_field_name(std::string_view name);

// The kept header a name stands for (ASCII case ignored).
std::optional<HeaderField> header_field(std::string_view name);

// A raw header value as text: unfolded, trimmed, UTF-8 (Latin-1 when the
// bytes are not UTF-8), RFC 2047 encoded words decoded.
std::string decode_header_value(std::string_view raw);

// How a field's values fell short of what the message holds.
enum class Incompleteness : std::uint8_t {
  value_cut,  // a value longer than max_header_value_bytes, kept cut
  left_out,   // a value past max_header_bytes, not kept at all
};

// Every kept header of the message's top-level block, its values decoded,
// with the raw values beside them for the address lists.
struct HeaderValues {
  std::map<HeaderField, std::vector<std::string>> decoded;
  std::map<HeaderField, std::vector<std::string>> raw;
  // The fields not kept whole: a value cut at max_header_value_bytes, or
  // one past max_header_bytes left out. What is kept of them is no whole
  // reading of what the message says.
  std::map<HeaderField, Incompleteness> incomplete;
};

// The kept headers of the message's own header block: the lines up to the
// first empty line (or the end of the bytes), lines ending at LF with or
// without CR. A line that begins with a blank continues the field before
// it; any other line is a field when it has a colon after a name without
// blanks or control characters (blanks between name and colon aside), and
// is passed over when it has none. None when the first line is no field:
// the bytes are no message. Reading the block ourselves rather than the
// whole message keeps a header section cheap: most of an inbox is read as
// header sections only. Values are kept within the limits of email_slice.h
// (the raw value as far as it was read): a longer one is never copied
// whole.
std::optional<HeaderValues> read_header_block(std::string_view bytes);

// One raw value of an address header; the error is the reason it is none
// (see extract.h for when that is).
Result<std::vector<AddressInfo>, std::string> read_address_list(std::string_view raw);

}  // namespace vantory::email_inbox::message
