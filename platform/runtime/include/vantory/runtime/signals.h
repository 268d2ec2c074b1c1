// Process-wide signal set-up.
#pragma once

#include <system_error>

namespace vantory::runtime {

// Makes a write to a closed socket or pipe fail with EPIPE instead of
// killing the process. Call once at start-up; calling again does nothing
// and answers as the first call did. The system's error when the signal's
// disposition could not be set, else none.
[[nodiscard]] std::error_code ignore_sigpipe() noexcept;

}  // namespace vantory::runtime
