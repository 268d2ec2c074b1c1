// The grammar of an address list (RFC 5322, with the obsolete forms mail
// still carries), read to tell a list from text that only looks like one
// and to keep each address exactly as it was written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vantory/util/result.h"

namespace vantory::email_inbox::message {

// One entry of a list: a mailbox, or a group of mailboxes (none for an
// empty group). Addresses are as written, bytes unchanged (no decoding of
// an encoded domain, no change of letter case), with the comments and
// folding white space between their parts left out and the quotes of a
// quoted local part kept.
struct WrittenEntry {
  bool group = false;
  std::vector<std::string> addresses;  // a mailbox's one address, or the group's
};

// The entries of a raw header value. Taken besides the grammar, as mail
// has them: empty entries between commas, a route before the address in
// angle brackets, dots in a display name, white space and comments between
// the parts of an address, an address without a domain ("MAILER-DAEMON"),
// dots anywhere in a local part, and an at sign in a display name
// ("support@x.org <support@x.org>"). Anything else that is no list is an
// error whose text says what was found, never quoting the value: an
// unterminated quoted string, comment, angle address, domain literal or
// group, a group inside a group, a name without an address, text after an
// address.
Result<std::vector<WrittenEntry>, std::string> read_address_syntax(std::string_view raw);

}  // namespace vantory::email_inbox::message
