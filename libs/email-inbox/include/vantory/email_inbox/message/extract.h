// Turning one fetched message into an EmailSlice.
//
// Headers are those of the message's top-level block, matched by name
// without regard to ASCII case. Each value is unfolded, trimmed, read as
// UTF-8 (as Latin-1 when it is not valid UTF-8) and its RFC 2047 encoded
// words decoded. A value longer than `max_header_value_bytes` is read from
// its first bytes only and kept cut to that length (email_slice.h). An
// address header not kept whole (a value cut so, or one left out past the
// share of a message's headers) is an `address_parse` error: the addresses
// after the cut, or the one cut in two, are not read as the message's.
//
// Address lists (From, To) are read from each header's raw value by the
// grammar of RFC 5322 with the obsolete forms mail still carries (empty
// entries, routes, dotted display names, comments between an address's
// parts), and the names by the mail parser. A value is an `address_parse`
// error when it is no such list, however the mail parser would recover:
// an unterminated quoted string, comment, angle address, domain literal or
// group ("Shop <a@x.org"), a name without an address ("John Smith", "a@",
// "<>"), text after an address ("a@x.org garbage", "a@b@c.org"), or a
// reading of the mail parser that differs ("Doe, Jane <j@x.org>"). Two
// slips stay readable: an address as its own display name
// ("support@x.org <support@x.org>") and an address without an at sign
// ("root", which only has no domain). A value that is empty or only white
// space is an empty list, not an error (mail sent only to Bcc recipients
// has an empty To). Addresses are kept as written: an encoded domain
// ("xn--bcher-kva.example") is not decoded, letter case is not changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vantory/email_inbox/email_slice.h"
#include "vantory/email_inbox/imap/fetch/error.h"
#include "vantory/util/result.h"

namespace vantory::email_inbox::message {

// What one FETCH response holds for a message.
struct FetchedMessage {
  std::uint32_t uid = 0;
  std::optional<std::string_view> full_message;    // RFC822 or BODY[]
  std::optional<std::string_view> header_section;  // BODY[HEADER]
  MessageFlags flags;
};

// The flag a server's flag text stands for, when it is one that is kept
// (\Draft, \Deleted, \Answered; system flags ignore letter case).
std::optional<MessageFlag> message_flag(std::string_view imap_flag);

// The whole message when it was fetched, else its header section. Checks run
// in this order and the first failure decides: no bytes (`no_body`), no
// message (`parse`), no Date, a Date that is not an RFC 5322 date
// (`date_parse`), no From, a From value that is no address list, a To value
// that is none. The body is the first text/plain, else the first text/html,
// direct subpart that decodes, cut to `max_body_bytes`; a message without
// subparts has none.
Result<EmailSlice, imap::fetch::ExtractSliceError> extract_slice(const FetchedMessage& fetched, std::string mailbox);

}  // namespace vantory::email_inbox::message
