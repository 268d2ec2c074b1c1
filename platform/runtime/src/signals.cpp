#include "vantory/runtime/signals.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <system_error>

namespace vantory::runtime {

void ignore_sigpipe() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGPIPE, &action, nullptr) != 0) {
      throw std::system_error(errno, std::generic_category(), "ignoring SIGPIPE");
    }
  });
}

}  // namespace vantory::runtime
