// spawn: runs a callable on a thread of its own; JoinHandle waits for it.
#pragma once

#include <memory>
#include <thread>
#include <utility>

#include "vantory/runtime/detail/task.h"
#include "vantory/runtime/join_result.h"
#include "vantory/util/broken_invariant.h"

namespace vantory::runtime {

namespace detail {
struct HandleAccess;
}

// The owner of one task. Dropping it requests the task's stop and waits for
// the task to end, so no task outlives its handle.
template <class T>
class [[nodiscard]] JoinHandle {
 public:
  JoinHandle() = default;
  JoinHandle(JoinHandle&&) noexcept = default;
  JoinHandle& operator=(JoinHandle&& other) noexcept {
    if (this != &other) {
      reset();
      task_ = std::move(other.task_);
      thread_ = std::move(other.thread_);
    }
    return *this;
  }
  ~JoinHandle() { reset(); }

  bool valid() const noexcept { return static_cast<bool>(task_); }

  // Waits for the task and gives its outcome; the handle is empty after.
  // A pool task that has not started yet is run on the calling thread
  // instead of waiting for a worker.
  JoinResult<T> join() {
    if (!task_) throw util::BrokenInvariant("join on an empty JoinHandle");
    if (task_->claim()) task_->execute();
    if (thread_.joinable()) thread_.join();
    auto task = std::move(task_);
    return task->take_result();
  }

  bool is_finished() const { return task_ && task_->is_done(); }

  // Asks the task to stop (through its stop token). A pool task that has not
  // started never will; it ends as cancelled.
  void cancel() noexcept {
    if (!task_) return;
    task_->request_stop();
    if (task_->claim()) task_->cancel_unstarted();
  }

 private:
  friend struct detail::HandleAccess;

  JoinHandle(std::shared_ptr<detail::Task<T>> task, std::jthread thread)
      : task_(std::move(task)), thread_(std::move(thread)) {}

  void reset() noexcept {
    if (!task_) return;
    cancel();
    if (thread_.joinable()) {
      thread_.join();
    } else {
      task_->wait_done();
    }
    task_.reset();
  }

  std::shared_ptr<detail::Task<T>> task_;
  std::jthread thread_;
};

namespace detail {

// How the runtime's own parts make handles and reach into them.
struct HandleAccess {
  template <class T>
  static JoinHandle<T> start_thread(std::shared_ptr<Task<T>> task) {
    std::jthread thread([task] { task->execute(); });
    return JoinHandle<T>(std::move(task), std::move(thread));
  }

  template <class T>
  static JoinHandle<T> for_pool_task(std::shared_ptr<Task<T>> task) {
    return JoinHandle<T>(std::move(task), std::jthread());
  }

  // Runs a pool task that no worker has taken yet on the calling thread;
  // false when it was already taken.
  template <class T>
  static bool run_here_if_queued(JoinHandle<T>& handle) {
    if (!handle.task_->claim()) return false;
    handle.task_->execute();
    return true;
  }
};

}  // namespace detail

// Runs `body` on a new thread. The body takes no argument, or a
// std::stop_token first: the token is set when the task is asked to stop.
template <class F>
auto spawn(F&& body) -> JoinHandle<detail::body_result_t<std::decay_t<F>>> {
  using T = detail::body_result_t<std::decay_t<F>>;
  return detail::HandleAccess::start_thread(detail::make_task<T>(true, std::forward<F>(body)));
}

// Blocking work (a file, a socket, a database) gets a thread of its own, so
// it can never hold up the CPU pool; the same as `spawn`, named for the reader.
template <class F>
auto spawn_blocking(F&& body) {
  return spawn(std::forward<F>(body));
}

}  // namespace vantory::runtime
