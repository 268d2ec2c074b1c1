// The rules of the account-relatedness score, one module each; the score
// adds them up (confidence.h).
#pragma once

#include <cstdint>

#include "vantory/email_inbox/email_slice.h"

namespace vantory::email_inbox::confidence {

namespace different_reply_to {
// 25 when the distinct From texts and the distinct Reply-To texts differ.
std::uint8_t get_confidence_modifier(const EmailSlice& message);
}  // namespace different_reply_to

namespace local_part_keyword {
// 15 when a sender's local part holds "no-reply", "noreply", "support",
// "service", "account", "info", "donotreply" or "verify" (letter case counts).
std::uint8_t get_confidence_modifier(const EmailSlice& message);
}  // namespace local_part_keyword

namespace header {
// ceil(3 × n^0.75) for n bulk-mail headers present (3 for one, 21 for all 13).
std::uint8_t get_confidence_modifier(const EmailSlice& message);
}  // namespace header

namespace multiple_word_subject {
// 10 when a Subject text has two or more words.
std::uint8_t get_confidence_modifier(const EmailSlice& message);
}  // namespace multiple_word_subject

}  // namespace vantory::email_inbox::confidence
