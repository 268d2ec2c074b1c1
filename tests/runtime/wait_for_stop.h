// Blocks the calling task until it is asked to stop.
#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace vantory::runtime::testing {

inline void wait_for_stop(std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any never;
  std::unique_lock lock(mutex);
  never.wait(lock, stop, [] { return false; });
}

}  // namespace vantory::runtime::testing
