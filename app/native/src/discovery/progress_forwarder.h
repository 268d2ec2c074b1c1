// Passes a discovery's progress to the page, at most one message per 50 ms
// between the boundaries of a stage: the stages may report thousands of
// units a second, which the page neither needs nor can draw.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "vantory/app/discovery/progress_clock.h"
#include "vantory/core/progress.h"
#include "vantory/runtime/channel.h"

namespace vantory::app::discovery {

// The run's progress queue holds this many events; the stages wait while it
// is full.
inline constexpr std::size_t progress_queue_capacity = 20;
// The least time between two forwarded messages inside a stage.
inline constexpr std::chrono::milliseconds progress_interval{50};

using ProgressSink = std::function<void(const core::ProgressEvent&)>;

// Receives until the queue is closed and drained. The first (0 of n) and the
// last (n of n) event of a stage always go to `send`; another goes only when
// at least 50 whole milliseconds have passed since the last event that went
// (or since the start), and is dropped otherwise.
void forward_progress(runtime::Receiver<core::ProgressEvent>& events, const ProgressSink& send,
                      const ProgressClock::Now& clock);

}  // namespace vantory::app::discovery
