#include "vantory/llm/respond.h"

#include <utility>

#include "vantory/runtime/join_handle.h"

namespace vantory::llm {

Result<std::string, LLMError> respond(std::string instructions, std::string input, const Generator& generate) {
  // The model may take seconds: it never runs on the caller's thread, which
  // may be one that others wait on.
  auto job =
      runtime::spawn_blocking([&generate, instructions = std::move(instructions), input = std::move(input)]() mutable {
        return generate(std::move(instructions), std::move(input));
      });
  auto joined = job.join();
  if (!joined) {
    if (joined.error().is_failure()) joined.error().rethrow();
    return Err{LLMError{Join{joined.error().what()}}};
  }
  Reply reply = std::move(joined).value();
  if (!reply) return Err{LLMError{Generation{std::move(reply).error()}}};
  return std::move(reply).value();
}

}  // namespace vantory::llm
