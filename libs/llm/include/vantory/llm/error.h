#pragma once

#include <string>
#include <variant>

namespace vantory::llm {

// The blocking job that ran the model did not end normally.
struct Join {
  static constexpr std::string_view tag = "join";
  std::string details;
};
// The model reported a failed generation.
struct Generation {
  static constexpr std::string_view tag = "generation";
  std::string details;
};

using LLMError = std::variant<Join, Generation>;

}  // namespace vantory::llm
