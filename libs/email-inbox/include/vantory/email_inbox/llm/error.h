#pragma once

#include <string>
#include <variant>

#include "vantory/llm/error.h"
#include "vantory/util/json/tagged.h"

namespace vantory::email_inbox::llm {

// The model's reply did not read as a classification.
using InvalidFormat = util::json::Tagged<"invalid_format", std::string>;  // the JSON reader's text
using Llm = util::json::Tagged<"llm", ::vantory::llm::LLMError>;

using LLMClassificationError = std::variant<InvalidFormat, Llm>;

}  // namespace vantory::email_inbox::llm
