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

// The slices one message makes at most. A slice is a pair of a recipient
// and a sender domain, and the header limits alone still let a message
// pair some ten thousand addresses with as many domains: that would be a
// hundred million slices of one message. A real message, even to a long
// list, stays far below.
inline constexpr std::size_t max_slices_per_message = 10'000;

// What the slices of one message may add to a discovery's answer at most,
// counted generously (every origin, value and record the answer writes for
// a slice). Each slice repeats the message's origin, its Subject included,
// so a message of many recipients and sender domains and a long Subject
// would otherwise make an answer of gigabytes; a real message makes a few
// kilobytes.
inline constexpr std::size_t max_answer_bytes_per_message = std::size_t{32} << 20;

// What every message may add whatever the messages before it took: its own
// share, which no real message comes near (a message to fifty recipients at
// the service with the longest texts takes some 190 KB). The share serves
// only slices of an ordinary size: a slice that takes more, repeating a
// Subject of kilobytes, draws on the discovery's pool (AnswerAllowance) as
// the slices beyond the share do, so that an inbox of such messages adds
// about the pool, however many they are.
inline constexpr std::size_t answer_share_per_message = std::size_t{256} << 10;
inline constexpr std::size_t ordinary_slice_answer_bytes = std::size_t{16} << 10;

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
// recipient by recipient while the message's share and then the
// discovery's pool (`allowance`) hold what they add to the answer, up to
// max_slices_per_message and max_answer_bytes_per_message; the log says
// how many were left out.
std::vector<Result<AccountSlice, CollectElementError>> extract_elements(::vantory::email_inbox::EmailSlice message,
                                                                        const Config& config,
                                                                        AnswerAllowance& allowance,
                                                                        const LanguageModel& model = {});

}  // namespace vantory::core::data_source::email_inbox
