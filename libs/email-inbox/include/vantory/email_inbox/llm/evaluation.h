// The language model's verdict on a doubtful message: what it adds to the
// message's score and the user name it gives. The model itself is passed in
// (`::vantory::llm::Generator`), so tests run without one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "vantory/email_inbox/email_slice.h"
#include "vantory/email_inbox/llm/error.h"
#include "vantory/llm/availability.h"
#include "vantory/llm/ffi/platform.h"
#include "vantory/llm/generator.h"
#include "vantory/util/result.h"

namespace vantory::email_inbox::llm {

// What the answer adds to a message's score, and the user name it gives.
struct LLMEvaluation {
  std::optional<std::string> username;
  std::uint8_t username_confidence = 0;
  std::uint8_t confidence_adjustment = 0;
  friend bool operator==(const LLMEvaluation&, const LLMEvaluation&) = default;
};

// Why a message got no evaluation; the tags are those of the source's
// element errors, which carry the same details.
struct ModelNotAvailable {
  static constexpr std::string_view tag = "llm_not_available";
  ::vantory::llm::Availability details;
};
struct MessageWithoutBody {
  static constexpr std::string_view tag = "no_body";
  std::uint32_t details;  // the message's UID
};
struct ClassificationFailed {
  static constexpr std::string_view tag = "llm";
  LLMClassificationError details;
};
using LLMEvaluationError = std::variant<ModelNotAvailable, MessageWithoutBody, ClassificationFailed>;

// The model's verdict on a doubtful message. Unless the model is available
// nothing is asked (here: always `llm_not_available` with
// "device_not_eligible"). The model reads the message's body text, so a
// message without one is refused before any request.
Result<LLMEvaluation, LLMEvaluationError> evaluate_with_llm(
    const EmailSlice& message, ::vantory::llm::Availability availability = ::vantory::llm::availability(),
    const ::vantory::llm::Generator& generate = ::vantory::llm::ffi::platform::respond);

}  // namespace vantory::email_inbox::llm
