// A test that hangs: the watchdog must end the program within the stated
// limit and name the test (CTest checks the output).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "watchdog.h"

TEST(Watchdog, StopsAHangingTest) {
  vantory::testing::set_test_time_limit(std::chrono::milliseconds(200));
  std::this_thread::sleep_for(std::chrono::minutes(10));
}
