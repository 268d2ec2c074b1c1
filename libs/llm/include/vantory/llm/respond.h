// A request to the on-device language model: instructions and an input text
// in, the model's reply out.
#pragma once

#include <string>

#include "vantory/llm/error.h"
#include "vantory/llm/ffi/platform.h"
#include "vantory/llm/generator.h"
#include "vantory/util/result.h"

namespace vantory::llm {

// Runs `generate` once as a blocking job and waits for it. A reported failure
// becomes `Generation`, a cancelled job `Join`; a job that broke an invariant
// (threw) rethrows here, in the waiting task, and is never turned into an
// error value.
Result<std::string, LLMError> respond(std::string instructions, std::string input,
                                      const Generator& generate = ffi::platform::respond);

}  // namespace vantory::llm
