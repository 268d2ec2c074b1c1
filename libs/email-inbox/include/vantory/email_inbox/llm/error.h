#pragma once

#include <string>
#include <variant>

#include "vantory/llm/error.h"

namespace vantory::email_inbox::llm {

// The model's reply did not read as a classification.
struct InvalidFormat {
  static constexpr std::string_view tag = "invalid_format";
  std::string details;  // the JSON reader's text
};
struct Llm {
  static constexpr std::string_view tag = "llm";
  ::vantory::llm::LLMError details;
};

using LLMClassificationError = std::variant<InvalidFormat, Llm>;

}  // namespace vantory::email_inbox::llm
