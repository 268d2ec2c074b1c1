#include <stdexcept>

#include "vantory/llm/ffi/platform.h"

namespace vantory::llm::ffi::platform {

Reply respond(std::string, std::string) { throw std::logic_error("LLM functionality is only available on macOS"); }

}  // namespace vantory::llm::ffi::platform
