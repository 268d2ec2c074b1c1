/*
 * Builds the errors a task join can give: a cancellation with a fixed text, or a failure that
 * keeps the escaped exception and a text read from it. `rethrow` raises the kept exception when
 * there is one, and otherwise throws the error itself.
 */
#include "vantory/runtime/join_error.h"

#include <ostream>

namespace vantory::runtime {

namespace {

constexpr const char* cancelled_text = "task was cancelled";
constexpr const char* failed_prefix = "task failed: ";
constexpr const char* unknown_exception_text = "unknown exception";

// Rethrowing is how the type is learned: a std::exception gives its what() text, and anything else
// gives the fixed unknown text.
std::string text_of(const std::exception_ptr& exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return unknown_exception_text;
  }
}

}  // namespace

const char* Cancelled::what() const noexcept { return cancelled_text; }

JoinError JoinError::cancelled() {
  JoinError error;
  error.text_ = cancelled_text;
  return error;
}

JoinError JoinError::failed(std::exception_ptr exception) {
  if (!exception) return cancelled();  // nothing escaped: no failure to keep
  JoinError error;
  error.exception_ = std::move(exception);
  error.failure_text_ = text_of(error.exception_);
  error.text_ = failed_prefix + error.failure_text_;
  return error;
}

void JoinError::rethrow() const {
  if (exception_) std::rethrow_exception(exception_);
  throw *this;
}

std::ostream& operator<<(std::ostream& out, const JoinError& error) { return out << error.what(); }

}  // namespace vantory::runtime
