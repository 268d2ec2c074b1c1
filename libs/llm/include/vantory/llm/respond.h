// A request to the on-device language model: instructions and an input text
// in, the model's reply out.
#pragma once

#include <functional>
#include <string>

#include "vantory/llm/error.h"
#include "vantory/util/result.h"

namespace vantory::llm {

// The platform's synchronous generation: the reply text, or the text of a
// failure the platform reported.
using Reply = Result<std::string, std::string>;
using Generator = std::function<Reply(std::string instructions, std::string input)>;

namespace ffi::platform {

// The model exists only on another desktop platform. Reaching this here is a
// broken invariant (callers check `availability()` first): it throws
// std::logic_error "LLM functionality is only available on macOS".
Reply respond(std::string instructions, std::string input);

}  // namespace ffi::platform

// Runs `generate` once as a blocking job and waits for it. A reported failure
// becomes `Generation`, a cancelled job `Join`; a job that broke an invariant
// (threw) rethrows here, in the waiting task, and is never turned into an
// error value.
Result<std::string, LLMError> respond(std::string instructions, std::string input,
                                      const Generator& generate = ffi::platform::respond);

}  // namespace vantory::llm
