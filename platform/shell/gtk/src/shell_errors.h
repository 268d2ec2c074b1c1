// The failures of window operations that every part of the shell reports alike.
#pragma once

#include <string>
#include <string_view>

#include "vantory/shell/shell.h"

namespace vantory::shell::gtk {

inline ShellError not_open(std::string_view label) {
  return ShellError{"Window \"" + std::string(label) + "\" is not open"};
}
inline ShellError stopped() { return ShellError{"The window system has stopped"}; }

}  // namespace vantory::shell::gtk
