// Process-wide signal set-up.
#pragma once

namespace vantory::runtime {

// Makes a write to a closed socket or pipe fail with EPIPE instead of
// killing the process. Call once at start-up; calling again does nothing.
void ignore_sigpipe();

}  // namespace vantory::runtime
