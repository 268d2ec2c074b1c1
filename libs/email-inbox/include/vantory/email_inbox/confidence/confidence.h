// How much a message looks like mail from an online service to one of its
// account holders (a notification, a newsletter, a receipt) rather than
// personal correspondence: a score from 0 to 100 built from the message's
// flags, kept headers and addresses; the body is never looked at.
#pragma once

#include <cstdint>

#include "vantory/email_inbox/email_slice.h"

namespace vantory::email_inbox::confidence {

// A score of 43 or more makes the message evidence of an account; 36 to 42
// is close enough to ask the language model, where the source allows it.
inline constexpr std::uint8_t acceptance_threshold = 43;
inline constexpr std::uint8_t language_model_floor = 36;

// Drafts and answered mail are the user's own correspondence (0), as is
// deleted mail unless the trash is read. Otherwise the sum of the rules (a
// Reply-To that differs from From, a service-like sender, bulk-mail headers,
// a subject of several words, a single recipient), at most 100.
std::uint8_t confidence_email_is_account_related(const EmailSlice& message, bool include_trash);

}  // namespace vantory::email_inbox::confidence
