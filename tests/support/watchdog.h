// Every test program runs under a watchdog: a test that outlives its time
// limit ends the program at once, naming the test, instead of holding the
// run until CTest gives up on the whole program.
#pragma once

#include <chrono>

namespace vantory::testing {

// The limit of a test that does not state one. Sanitizer builds scale it.
std::chrono::milliseconds default_test_time_limit();

// States a longer limit for the running test only (tests of real peers:
// browsers, export tools, servers). Counts from the start of the test.
void set_test_time_limit(std::chrono::milliseconds limit);

}  // namespace vantory::testing
