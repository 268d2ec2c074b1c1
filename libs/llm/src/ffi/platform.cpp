/*
 * Always throws BrokenInvariant: no model exists on this platform, and callers check
 * availability() first.
 */
#include "vantory/llm/ffi/platform.h"

#include "vantory/util/broken_invariant.h"

namespace vantory::llm::ffi::platform {

Reply respond(std::string, std::string) { throw util::BrokenInvariant("LLM functionality is only available on macOS"); }

}  // namespace vantory::llm::ffi::platform
