// The id of a process that has ended: what a file left by a killed run
// carries.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace vantory::testing {

// Starts a child that ends at once and waits for it; its id names no
// running process (until the system hands it out again, long after).
inline pid_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) std::_Exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

}  // namespace vantory::testing
