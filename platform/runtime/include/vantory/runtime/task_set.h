// TaskSet: many tasks of one result type, taken back in the order they end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "vantory/runtime/detail/task.h"
#include "vantory/runtime/join_handle.h"
#include "vantory/runtime/thread_pool.h"

namespace vantory::runtime {

// Dropping the set cancels what still runs and waits for it: no task
// outlives the set.
template <class T>
class TaskSet {
 public:
  TaskSet() = default;
  TaskSet(const TaskSet&) = delete;
  TaskSet& operator=(const TaskSet&) = delete;
  ~TaskSet() {
    cancel_all();
    handles_.clear();
  }

  // Runs `body` (no argument, or a std::stop_token first) on its own thread.
  template <class F>
  void spawn(F&& body) {
    auto id = next_id_++;
    auto task = make<F>(id, true, std::forward<F>(body));
    handles_.emplace(id, detail::HandleAccess::start_thread(std::move(task)));
  }

  // Runs CPU-only `body` on `pool`.
  template <class F>
  void spawn_on(ThreadPool& pool, F&& body) {
    auto id = next_id_++;
    auto task = make<F>(id, false, std::forward<F>(body));
    handles_.emplace(id, detail::HandleAccess::for_pool_task(task));
    queued_.push_back(id);
    pool.enqueue(std::move(task));
  }

  std::size_t size() const noexcept { return handles_.size(); }
  bool empty() const noexcept { return handles_.empty(); }

  // The outcome of the next task to end, waiting for one if none has; none
  // when the set is empty. While nothing has ended, pool tasks of this set
  // that no worker has taken yet are run on the calling thread.
  std::optional<JoinResult<T>> join_next() {
    if (handles_.empty()) return std::nullopt;
    for (;;) {
      if (auto id = ended_->try_pop()) return take(*id);
      if (!run_one_queued()) return take(ended_->wait_pop());
    }
  }

  // Asks every task to stop; pool tasks not yet started end as cancelled.
  // Their outcomes can still be taken with join_next.
  void cancel_all() noexcept {
    for (auto& [id, handle] : handles_) handle.cancel();
    queued_.clear();
  }

 private:
  template <class F>
  std::shared_ptr<detail::Task<T>> make(std::uint64_t id, bool claimed, F&& body) {
    static_assert(std::is_convertible_v<detail::body_result_t<std::decay_t<F>>, T>,
                  "the task's result must convert to the set's type");
    auto task = detail::make_task<T>(claimed, std::forward<F>(body));
    task->report_end_to(ended_, id);
    return task;
  }

  JoinResult<T> take(std::uint64_t id) {
    auto found = handles_.find(id);
    auto outcome = found->second.join();
    handles_.erase(found);
    return outcome;
  }

  bool run_one_queued() {
    while (!queued_.empty()) {
      auto id = queued_.front();
      queued_.pop_front();
      auto found = handles_.find(id);
      if (found != handles_.end() && detail::HandleAccess::run_here_if_queued(found->second)) {
        return true;
      }
    }
    return false;
  }

  std::shared_ptr<detail::CompletionQueue> ended_ = std::make_shared<detail::CompletionQueue>();
  std::unordered_map<std::uint64_t, JoinHandle<T>> handles_;
  std::deque<std::uint64_t> queued_;  // pool tasks, oldest first, maybe taken since
  std::uint64_t next_id_ = 0;
};

}  // namespace vantory::runtime
