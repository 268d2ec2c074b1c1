// Whether a process that left a file behind still runs.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace vantory::util {

// True while a process of this id exists, this user's or another's (whose
// signals are refused, but which runs).
bool is_process_running(pid_t pid) noexcept;

// A process id written in a name as plain decimal digits; none for anything
// else (a sign, a zero, other characters, an overflow).
std::optional<pid_t> parse_process_id(std::string_view digits) noexcept;

}  // namespace vantory::util
