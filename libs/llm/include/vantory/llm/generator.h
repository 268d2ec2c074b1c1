// What runs the model: instructions and an input text in, the reply out.
#pragma once

#include <functional>
#include <string>

#include "vantory/util/result.h"

namespace vantory::llm {

// The platform's synchronous generation: the reply text, or the text of a
// failure the platform reported.
using Reply = Result<std::string, std::string>;
using Generator = std::function<Reply(std::string instructions, std::string input)>;

}  // namespace vantory::llm
