#include "pipeline/progress_reporter.h"

#include <algorithm>

#include "vantory/util/saturating_add.h"

namespace vantory::core::pipeline {

void ProgressReporter::completed_units(std::uint64_t n) const {
  if (n == 0) return;
  // Counted with the channel locked, so the counts of all the stage's
  // tasks are queued in order and continue one run: no hand-off per unit.
  bool counted = false;
  auto count = [&] {
    counted = true;
    const std::uint64_t before = completed_->fetch_add(n, std::memory_order_seq_cst);
    const std::uint64_t after = util::saturating_add(before, std::uint64_t{1});
    return ProgressRun{ProgressEvent{task_type_, total_, std::min(total_, after)}, 0, n};
  };
  if (stop_.stop_possible()) {
    (void)sender_.send_run_made(count, stop_);
  } else {
    (void)sender_.send_run_made(count);
  }
  // Nobody listening: the units still count.
  if (!counted) completed_->fetch_add(n, std::memory_order_seq_cst);
}

void ProgressReporter::send_update(std::uint64_t completed) const {
  // Nobody listening is no failure, and neither is a stop: the event is
  // dropped.
  const ProgressEvent event{task_type_, total_, completed};
  if (stop_.stop_possible()) {
    (void)sender_.send(event, stop_);
  } else {
    (void)sender_.send(event);
  }
}

void ProgressReporter::send_current_state() const { send_update(completed_->load()); }

}  // namespace vantory::core::pipeline
