// The shared state of one task: its body until it runs, its outcome after.
// Internal to the runtime; use JoinHandle, TaskSet and ThreadPool.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "vantory/runtime/join_result.h"

namespace vantory::runtime::detail {

// The ids of a task set's tasks, in the order in which they ended.
class CompletionQueue {
 public:
  void push(std::uint64_t id);
  std::optional<std::uint64_t> try_pop();
  std::uint64_t wait_pop();

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  std::deque<std::uint64_t> ids_;
};

class TaskCore {
 public:
  // A task on its own thread is claimed from the start; a pool task is
  // claimed by whoever runs or cancels it first (a worker, or a thread that
  // waits for it and would rather run it than wait).
  explicit TaskCore(bool claimed) : claimed_(claimed) {}
  TaskCore(const TaskCore&) = delete;
  TaskCore& operator=(const TaskCore&) = delete;
  virtual ~TaskCore() = default;

  bool claim() noexcept { return !claimed_.exchange(true, std::memory_order_acq_rel); }
  // Only the claimer calls one of these two, once.
  virtual void execute() noexcept = 0;
  virtual void cancel_unstarted() noexcept = 0;

  void request_stop() noexcept { stop_.request_stop(); }
  bool is_done();
  void wait_done();
  // Called before the task can start.
  void report_end_to(std::shared_ptr<CompletionQueue> queue, std::uint64_t id);

 protected:
  std::stop_token stop_token() const noexcept { return stop_.get_token(); }
  // Marks the task ended (under `mutex_`, which guards the outcome too) and
  // tells whoever waits.
  void announce_end(std::unique_lock<std::mutex> lock);
  std::mutex mutex_;

 private:
  std::stop_source stop_;
  std::atomic<bool> claimed_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::shared_ptr<CompletionQueue> queue_;
  std::uint64_t id_ = 0;
};

template <class T>
class Task : public TaskCore {
 public:
  using TaskCore::TaskCore;

  void execute() noexcept final {
    auto outcome = run_body();
    // The body's captures (channel senders above all) go away before anyone
    // can see the task as ended.
    drop_body();
    publish(std::move(outcome));
  }

  void cancel_unstarted() noexcept final {
    drop_body();
    publish(JoinResult<T>::failure(JoinError::cancelled()));
  }

  JoinResult<T> take_result() {
    wait_done();
    std::lock_guard lock(mutex_);
    return std::move(*outcome_);
  }

 private:
  virtual T invoke(std::stop_token stop) = 0;
  virtual void drop_body() noexcept = 0;

  JoinResult<T> run_body() noexcept {
    auto stop = stop_token();
    if (stop.stop_requested()) return JoinResult<T>::failure(JoinError::cancelled());
    try {
      if constexpr (std::is_void_v<T>) {
        invoke(std::move(stop));
        return JoinResult<T>::success();
      } else {
        return JoinResult<T>::success(invoke(std::move(stop)));
      }
    } catch (const Cancelled&) {
      return JoinResult<T>::failure(JoinError::cancelled());
    } catch (...) {
      return JoinResult<T>::failure(JoinError::failed(std::current_exception()));
    }
  }

  void publish(JoinResult<T> outcome) noexcept {
    std::unique_lock lock(mutex_);
    outcome_.emplace(std::move(outcome));
    announce_end(std::move(lock));
  }

  std::optional<JoinResult<T>> outcome_;
};

// Bodies may take the task's stop token as their first argument.
template <class F>
constexpr bool takes_stop_token_v = std::is_invocable_v<F, std::stop_token>;

template <class F>
using body_result_t =
    std::remove_cvref_t<typename std::conditional_t<takes_stop_token_v<F>, std::invoke_result<F, std::stop_token>,
                                                    std::invoke_result<F>>::type>;

template <class T, class F>
class TaskWith final : public Task<T> {
 public:
  template <class G>
  TaskWith(bool claimed, G&& body) : Task<T>(claimed), body_(std::in_place, std::forward<G>(body)) {}

 private:
  T invoke(std::stop_token stop) override {
    if constexpr (takes_stop_token_v<F>) {
      return std::invoke(std::move(*body_), std::move(stop));
    } else {
      return std::invoke(std::move(*body_));
    }
  }
  void drop_body() noexcept override { body_.reset(); }

  std::optional<F> body_;
};

template <class T, class F>
std::shared_ptr<Task<T>> make_task(bool claimed, F&& body) {
  using Body = std::decay_t<F>;
  static_assert(std::is_invocable_v<Body> || takes_stop_token_v<Body>,
                "a task body takes no argument or a std::stop_token");
  return std::make_shared<TaskWith<T, Body>>(claimed, std::forward<F>(body));
}

}  // namespace vantory::runtime::detail
