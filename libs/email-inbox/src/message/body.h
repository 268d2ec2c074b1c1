// The text body of a parsed message.
#pragma once

#include <gmime/gmime.h>

#include <optional>
#include <string>

#include "vantory/email_inbox/email_slice.h"

namespace vantory::email_inbox::message {

// Among the direct subparts of the message (neither the message's own part
// nor deeper ones), the first text/plain part decoded by its transfer
// encoding and charset; when there is none or it cannot be decoded, the
// first text/html part likewise, cut to max_body_bytes. None otherwise.
std::optional<std::string> choose_body(GMimeMessage* message);

}  // namespace vantory::email_inbox::message
