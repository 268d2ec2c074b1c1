#pragma once

#include <string>
#include <variant>

#include "vantory/util/json/tagged.h"

namespace vantory::llm {

// The blocking job that ran the model did not end normally.
using Join = util::json::Tagged<"join", std::string>;
// The model reported a failed generation.
using Generation = util::json::Tagged<"generation", std::string>;

using LLMError = std::variant<Join, Generation>;

}  // namespace vantory::llm
