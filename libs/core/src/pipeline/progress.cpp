/*
 * Sends progress events for a task type: each completed task bumps the counter completed_ points
 * to and sends the new count.
 */
#include "vantory/core/pipeline/progress.h"

#include <algorithm>
#include <limits>

namespace vantory::core {

void ProgressReporter::completed_task() const {
  const std::uint64_t before = completed_->fetch_add(1, std::memory_order_seq_cst);
  // Stays at the maximum instead of wrapping; the count sent is then capped at total_.
  const std::uint64_t after =
      before == std::numeric_limits<std::uint64_t>::max() ? before : before + 1;
  send_update(std::min(total_, after));
}

void ProgressReporter::send_update(std::uint64_t completed) const {
  // Nobody listening is no failure: the event is dropped.
  (void)sender_.send(ProgressEvent{task_type_, total_, completed});
}

void ProgressReporter::send_current_state() const { send_update(completed_->load()); }

}  // namespace vantory::core
