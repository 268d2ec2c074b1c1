// The text body of a whole message.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vantory/email_inbox/email_slice.h"

namespace vantory::email_inbox::message {

// Among the direct subparts of the message (neither the message's own part
// nor deeper ones), the first text/plain part decoded by its transfer
// encoding and charset; when there is none or it cannot be decoded, the
// first text/html part likewise, cut to max_body_bytes. None otherwise.
//
// The parts are found by reading the bytes once, line by line, as the mail
// parser splits a multipart message: a part starts after a line of "--"
// and the boundary (blanks may follow; "--" after the boundary ends the
// list), its header block runs to the first empty line, and its content to
// the line break before the next boundary line. Only the Content-Type and
// Content-Transfer-Encoding fields of the message and of those parts are
// looked at, each read to max_header_value_bytes, and a part's content is
// decoded only as far as the text kept needs: nothing of the message is
// held whole, however large the server makes it.
std::optional<std::string> choose_body(std::string_view message);

}  // namespace vantory::email_inbox::message
