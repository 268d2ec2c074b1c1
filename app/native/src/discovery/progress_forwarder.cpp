#include "discovery/progress_forwarder.h"

#include <mutex>
#include <utility>

namespace vantory::app::discovery {

namespace {

std::mutex clock_mutex;
ProgressClock replaced_clock;

}  // namespace

ProgressClock progress_clock() {
  std::lock_guard lock(clock_mutex);
  if (replaced_clock) return replaced_clock;
  return [] { return std::chrono::steady_clock::now(); };
}

namespace testing {
void set_progress_clock(ProgressClock clock) {
  std::lock_guard lock(clock_mutex);
  replaced_clock = std::move(clock);
}
}  // namespace testing

void forward_progress(runtime::Receiver<core::ProgressEvent>& events, const ProgressSink& send,
                      const ProgressClock& clock) {
  auto last_attempt = clock();
  while (auto event = events.recv()) {
    const auto now = clock();
    const bool boundary = event->completed_tasks == 0 || event->completed_tasks == event->total_tasks;
    if (!boundary && std::chrono::duration_cast<std::chrono::milliseconds>(now - last_attempt) < progress_interval) {
      continue;
    }
    send(*event);
    last_attempt = now;
  }
}

}  // namespace vantory::app::discovery
