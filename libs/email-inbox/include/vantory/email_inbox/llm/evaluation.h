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
#include "vantory/util/json/tagged.h"
#include "vantory/util/result.h"

namespace vantory::email_inbox::llm {

// What the answer adds to a message's score, and the user name it gives.
struct LLMEvaluation {
  std::optional<std::string> username;
  std::uint8_t username_confidence = 0;
  std::uint8_t confidence_adjustment = 0;
  friend bool operator==(const LLMEvaluation&, const LLMEvaluation&) = default;
};

// Why a message got no evaluation. The same tags with the same details as
// the source's element errors, so each case is one of them as it is.
using ModelNotAvailable = util::json::Tagged<"llm_not_available", ::vantory::llm::Availability>;
using MessageWithoutBody = util::json::Tagged<"no_body", std::uint32_t>;  // the message's UID
using ClassificationFailed = util::json::Tagged<"llm", LLMClassificationError>;
using LLMEvaluationError = std::variant<ModelNotAvailable, MessageWithoutBody, ClassificationFailed>;

// The model's verdict on a doubtful message. Unless the model is available
// nothing is asked (here: always `llm_not_available` with
// "device_not_eligible"). The model reads the message's body text, so a
// message without one is refused before any request.
Result<LLMEvaluation, LLMEvaluationError> evaluate_with_llm(
    const EmailSlice& message, ::vantory::llm::Availability availability = ::vantory::llm::availability(),
    const ::vantory::llm::Generator& generate = ::vantory::llm::ffi::platform::respond);

}  // namespace vantory::email_inbox::llm
