#include "vantory/runtime/signals.h"

#include <cerrno>
#include <csignal>

namespace vantory::runtime {

std::error_code ignore_sigpipe() noexcept {
  // A static's initialisation runs once, even with several threads calling.
  static const std::error_code outcome = [] {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGPIPE, &action, nullptr) != 0) return std::error_code(errno, std::generic_category());
    return std::error_code();
  }();
  return outcome;
}

}  // namespace vantory::runtime
