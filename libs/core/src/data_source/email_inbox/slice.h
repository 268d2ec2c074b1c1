// A kept message turned into account evidence: the recipient is the
// account's e-mail address, the sender's domain names the service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "answer_allowance.h"
#include "vantory/core/account_slice.h"
#include "vantory/core/confidence.h"
#include "vantory/core/data_source/email_inbox/adapter.h"
#include "vantory/llm/availability.h"
#include "vantory/llm/ffi/platform.h"
#include "vantory/llm/generator.h"

namespace vantory::core::data_source::email_inbox {

// Fetch workers of one collection, each with a connection of its own.
inline constexpr std::size_t fetch_concurrency = 2;

// The bytes the answer writes of a message's origin, as its JSON form
// writes them ({"type":"email_inbox","meta":{…}}), counted without writing.
std::size_t origin_answer_bytes(const Meta& origin);

// What a slice's confidences add to the message's score.
inline constexpr Confidence slice_confidence_offset = 50;

// The recipient's address: score + 50, at most 255.
Confidence email_confidence(std::uint8_t score);
// The message's date as a last use: ceil(score × 1.75) + 50, at most 255.
Confidence last_use_confidence(std::uint8_t score);

// The language model that doubtful messages go to: the platform's, unless
// a test brings its own.
struct LanguageModel {
  llm::Availability availability = llm::availability();
  llm::Generator generate = llm::ffi::platform::respond;
};

// The outcomes of one kept message, in order: a slice per recipient and
// sender domain when its score is 43 or more; when it is 36 to 42 and the
// source allows the language model, the model's answer decides (or its
// failure is the one outcome); otherwise nothing. A message without a
// sender domain or without recipients gives nothing. The slices are kept
// recipient by recipient while the discovery's allowance grants what they
// add to the answer (`answer`: the source's draw on it, which counts what
// was left out).
std::vector<Result<AccountSlice, CollectElementError>> extract_elements(::vantory::email_inbox::EmailSlice message,
                                                                        const Config& config,
                                                                        AnswerAllowance::Source& answer,
                                                                        const LanguageModel& model = {});

// Says what the source's messages added to the answer and, as a warning,
// what the allowance left out of them.
void log_answer(const AnswerAllowance::Source& answer);

}  // namespace vantory::core::data_source::email_inbox
