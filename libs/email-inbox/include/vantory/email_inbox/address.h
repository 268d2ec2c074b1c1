// Taking addresses apart.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vantory/email_inbox/email_slice.h"

namespace vantory::email_inbox {

// The local part (before the first at sign) and the domain (up to a second
// at sign, if any) of an address text; none without an at sign. Either part
// may be empty; nothing is trimmed or case-folded.
std::optional<std::pair<std::string, std::string>> split_address(std::string_view address);

// The domains of the sender addresses, in order and with duplicates, ASCII
// lower-cased: they name the service, and the registry matches domains byte
// for byte. Addresses without an at sign have none.
std::vector<std::string> sender_domains(const EmailSlice& message);

}  // namespace vantory::email_inbox
