// The display text of an operating-system I/O failure, as the program's
// error JSON shows it: the system's message followed by the error number.
#pragma once

#include <string>
#include <system_error>

namespace vantory::util {

std::string io_error_text(const std::error_code& ec);

// The same for an errno value.
std::string io_error_text(int errno_value);

}  // namespace vantory::util
