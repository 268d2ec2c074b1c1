/*
 * Runs queued tasks on a fixed set of jthreads that share one mutex-guarded deque and one
 * condition variable. `enqueue` pushes a task and wakes one worker, and each worker pops from the
 * front and runs a task only if it can claim it. The destructor stops the workers, then cancels
 * the tasks left in the queue that are still unclaimed.
 */
#include "vantory/runtime/thread_pool.h"

#include <algorithm>

namespace vantory::runtime {

namespace {
constexpr std::size_t minimum_pool_size = 2;
}

std::size_t ThreadPool::default_size() noexcept {
  return std::max<std::size_t>(minimum_pool_size, std::thread::hardware_concurrency());
}

ThreadPool& ThreadPool::shared() {
  static ThreadPool pool;
  return pool;
}

ThreadPool::ThreadPool(std::size_t threads) {
  // A request for zero threads still gets one worker.
  threads = std::max<std::size_t>(threads, 1);
  workers_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
  // Nobody will run what is left; those waiting for it learn it was cancelled.
  for (auto& task : queue_) {
    if (task->claim()) task->cancel_unstarted();
  }
}

void ThreadPool::enqueue(std::shared_ptr<detail::TaskCore> task) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(std::move(task));
      task = nullptr;
    }
  }
  if (task) {
    if (task->claim()) task->cancel_unstarted();
    return;
  }
  wake_.notify_one();
}

void ThreadPool::work() {
  for (;;) {
    std::shared_ptr<detail::TaskCore> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // Stopping wins over a non-empty queue: workers leave at once, and the destructor cancels
      // what is left.
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // A task already run or cancelled by someone waiting for it is skipped.
    if (task->claim()) task->execute();
  }
}

}  // namespace vantory::runtime
