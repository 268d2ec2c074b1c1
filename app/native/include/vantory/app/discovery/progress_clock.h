// The clock by which a discovery's progress forwarder spaces the messages it
// passes to the page (the steady clock, unless a test replaces it).
#pragma once

#include <chrono>
#include <functional>

namespace vantory::app::discovery {

using ProgressClock = std::function<std::chrono::steady_clock::time_point()>;

// The clock in use.
ProgressClock progress_clock();

namespace testing {
// Replaces the clock for every later discovery, so a test can fix which
// progress messages reach the page. Not for the program's own use.
void set_progress_clock(ProgressClock clock);
}  // namespace testing

}  // namespace vantory::app::discovery
