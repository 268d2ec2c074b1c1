// How a task ended when it did not deliver its value.
#pragma once

#include <exception>
#include <iosfwd>
#include <stop_token>
#include <string>

namespace vantory::runtime {

// Thrown by a task body to end as cancelled rather than as failed; the
// runtime reports such a task as cancelled, never as a failure.
class Cancelled : public std::exception {
 public:
  const char* what() const noexcept override;
};

// The usual way for a task to honour a stop request at a point of its choice.
inline void throw_if_stop_requested(const std::stop_token& stop) {
  if (stop.stop_requested()) throw Cancelled{};
}

// A task that ended without a value: an exception escaped it (kept, so it
// can be rethrown or shown), or it was cancelled. `what()` is the display
// text: "task failed: <the exception's text>" or "task was cancelled".
class JoinError : public std::exception {
 public:
  static JoinError cancelled();
  static JoinError failed(std::exception_ptr exception);

  bool is_cancelled() const noexcept { return !exception_; }
  bool is_failure() const noexcept { return static_cast<bool>(exception_); }

  // The exception that escaped the task; null for a cancelled task.
  const std::exception_ptr& exception() const noexcept { return exception_; }
  // The escaped exception's own text ("unknown exception" when it was not a
  // std::exception); empty for a cancelled task.
  const std::string& failure_text() const noexcept { return failure_text_; }

  const char* what() const noexcept override { return text_.c_str(); }

  // Rethrows the escaped exception itself, or throws this error when the
  // task was cancelled.
  [[noreturn]] void rethrow() const;

 private:
  JoinError() = default;
  std::exception_ptr exception_;
  std::string failure_text_;
  std::string text_;
};

std::ostream& operator<<(std::ostream& out, const JoinError& error);

}  // namespace vantory::runtime
