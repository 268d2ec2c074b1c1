// A fixed set of worker threads for CPU-only work.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "vantory/runtime/detail/task.h"
#include "vantory/runtime/join_handle.h"

namespace vantory::runtime {

template <class T>
class TaskSet;

// Work submitted here must not wait on anything but other pool work: a
// task that blocks on a channel, a socket or a file belongs on its own
// thread (`spawn`). A thread that waits for a pool task that has not
// started runs it itself, so pool work that fans out again cannot starve.
class ThreadPool {
 public:
  // The machine's hardware threads, and never fewer than two.
  static std::size_t default_size() noexcept;
  // The process's pool for CPU-only fan-out, made on first use.
  static ThreadPool& shared();

  explicit ThreadPool(std::size_t threads = default_size());
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  // Lets running tasks finish; tasks still queued end as cancelled.
  ~ThreadPool();

  std::size_t size() const noexcept { return workers_.size(); }

  // Queues `body` (no argument, or a std::stop_token first).
  template <class F>
  auto submit(F&& body) -> JoinHandle<detail::body_result_t<std::decay_t<F>>> {
    using T = detail::body_result_t<std::decay_t<F>>;
    auto task = detail::make_task<T>(false, std::forward<F>(body));
    enqueue(task);
    return detail::HandleAccess::for_pool_task(std::move(task));
  }

 private:
  template <class T>
  friend class TaskSet;

  void enqueue(std::shared_ptr<detail::TaskCore> task);
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<detail::TaskCore>> queue_;
  bool stopping_ = false;
  std::vector<std::jthread> workers_;
};

}  // namespace vantory::runtime
