/*
 * Forwards progress events until the queue closes. It always sends each stage's first and last
 * event, and between them only events arriving 50 ms or more after the last one sent.
 */
#include "discovery/progress_forwarder.h"

namespace vantory::app::discovery {

void forward_progress(runtime::Receiver<core::ProgressEvent>& events, const ProgressSink& send,
                      const ProgressClock::Now& clock) {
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
