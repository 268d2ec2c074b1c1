// A test that deadlocks while every CPU is busy: the watchdog counts wall-clock
// time, so it must still end the program within the stated limit and name the
// test (CTest checks the output and gives the program far less time than a
// default limit).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "watchdog.h"

TEST(Watchdog, StopsAHangingTestOnABusyMachine) {
  vantory::testing::set_test_time_limit(std::chrono::milliseconds(500));
  // Twice as many spinning threads as CPUs: the load of a crowded CI machine.
  static std::atomic<bool> spin{true};
  const unsigned burners = 2 * std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < burners; ++i) {
    std::thread([] {
      volatile unsigned long n = 0;
      while (spin.load(std::memory_order_relaxed)) n = n + 1;
    }).detach();
  }
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock lock(mutex);
  never.wait(lock, [] { return false; });
}
