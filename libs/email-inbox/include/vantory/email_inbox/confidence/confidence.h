// How much a message looks like mail from an online service to one of its
// account holders (a notification, a newsletter, a receipt) rather than
// personal correspondence: a score from 0 to 100 built from the message's
// flags, kept headers and addresses; the body is never looked at.
#pragma once

#include <cstdint>

#include "vantory/email_inbox/model/slice.h"

namespace vantory::email_inbox::confidence {

// A score of 43 or more makes the message evidence of an account; 36 to 42
// is close enough to ask the language model, where the source allows it.
inline constexpr std::uint8_t acceptance_threshold = 43;
inline constexpr std::uint8_t language_model_floor = 36;

// Drafts and answered mail are the user's own correspondence (0), as is
// deleted mail unless the trash is read. Otherwise the sum of the rules
// below, at most 100.
std::uint8_t confidence_email_is_account_related(const EmailSlice& message, bool include_trash);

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
