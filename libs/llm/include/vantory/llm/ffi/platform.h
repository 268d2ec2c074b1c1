// The platform's own generation.
#pragma once

#include <string>

#include "vantory/llm/generator.h"

namespace vantory::llm::ffi::platform {

// The model exists only on another desktop platform. Reaching this here is a
// broken invariant (callers check `availability()` first): it throws
// util::BrokenInvariant "LLM functionality is only available on macOS".
Reply respond(std::string instructions, std::string input);

}  // namespace vantory::llm::ffi::platform
