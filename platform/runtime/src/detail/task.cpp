/*
 * Keeps a task's completion state and, optionally, a queue of finished task ids. When a task ends,
 * `announce_end` sets its done flag under the task's mutex and wakes its waiters. It then pushes
 * the task's id onto the queue given by `report_end_to`. Readers take ids with `try_pop` without
 * waiting, or with `wait_pop`, which blocks until one arrives.
 */
#include "vantory/runtime/detail/task.h"

namespace vantory::runtime::detail {

void CompletionQueue::push(std::uint64_t id) {
  {
    std::lock_guard lock(mutex_);
    ids_.push_back(id);
  }
  ended_.notify_all();
}

std::optional<std::uint64_t> CompletionQueue::try_pop() {
  std::lock_guard lock(mutex_);
  if (ids_.empty()) return std::nullopt;
  auto id = ids_.front();
  ids_.pop_front();
  return id;
}

std::uint64_t CompletionQueue::wait_pop() {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [&] { return !ids_.empty(); });
  auto id = ids_.front();
  ids_.pop_front();
  return id;
}

bool TaskCore::is_done() {
  std::lock_guard lock(mutex_);
  return done_;
}

void TaskCore::wait_done() {
  std::unique_lock lock(mutex_);
  done_cv_.wait(lock, [&] { return done_; });
}

void TaskCore::report_end_to(std::shared_ptr<CompletionQueue> queue, std::uint64_t id) {
  queue_ = std::move(queue);
  id_ = id;
}

// The caller's lock makes setting done_ share the mutex that `is_done` and `wait_done` read. An id
// reaches the queue only if `report_end_to` ran before this point.
void TaskCore::announce_end(std::unique_lock<std::mutex> lock) {
  done_ = true;
  lock.unlock();
  done_cv_.notify_all();
  // The queue is told last: a task set that takes this id finds the task done.
  if (queue_) queue_->push(id_);
}

}  // namespace vantory::runtime::detail
