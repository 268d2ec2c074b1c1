/*
 * Tests whether a process id exists and parses a process id from decimal text.
 */
#include "vantory/util/process.h"

#include <signal.h>

#include <cerrno>
#include <charconv>

namespace vantory::util {

// Signal 0 sends nothing; any failure other than ESRCH, such as EPERM, still means the process
// exists.
bool is_process_running(pid_t pid) noexcept { return ::kill(pid, 0) == 0 || errno != ESRCH; }

std::optional<pid_t> parse_process_id(std::string_view digits) noexcept {
  if (digits.empty() || digits.front() < '1' || digits.front() > '9') return std::nullopt;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return pid;
}

}  // namespace vantory::util
