// A test that deadlocks: the watchdog must end the program within the stated
// limit and name the test (CTest checks the output).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "watchdog.h"

TEST(Watchdog, StopsAHangingTest) {
  vantory::testing::set_test_time_limit(std::chrono::milliseconds(200));
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock lock(mutex);
  never.wait(lock, [] { return false; });
}
