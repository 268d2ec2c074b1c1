// Every test program runs under a watchdog: a test that outlives its time
// limit ends the program at once, naming the test, instead of holding the
// run until CTest gives up on the whole program. The limits are there to
// catch deadlocks: generous, counted in wall-clock time, and multiplied by
// the build's factor (sanitizers) and by VANTORY_TEST_TIME_SCALE.
#pragma once

#include <chrono>

namespace vantory::testing {

// The limit of a test that does not state one, before scaling.
std::chrono::milliseconds default_test_time_limit();

// States the limit of the running test only, before scaling (tests of real
// peers: browsers, export tools, servers; heavy tests; the watchdog's own
// test). Counts from the start of the test.
void set_test_time_limit(std::chrono::milliseconds limit);

}  // namespace vantory::testing
