// The clock by which a discovery's progress forwarder spaces the messages it
// passes to the page. It is application state: the setup step registers the
// steady clock, unless the application was given another clock before (a
// test that fixes which progress messages reach the page).
#pragma once

#include <chrono>
#include <functional>

namespace vantory::app::discovery {

struct ProgressClock {
  using Now = std::function<std::chrono::steady_clock::time_point()>;
  Now now;

  // The program's own clock.
  static ProgressClock steady() {
    return ProgressClock{[] { return std::chrono::steady_clock::now(); }};
  }
};

}  // namespace vantory::app::discovery
