// Progress of one stage: its first event (completed 0) when it starts, then
// one event per finished unit, the count capped at the stage's total.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <stop_token>
#include <utility>

#include "vantory/core/progress.h"
#include "vantory/runtime/channel.h"

namespace vantory::core::pipeline {

// The progress reporter of one stage. Copies share one counter, so every
// task of the stage counts into it; each copy holds its own sender.
class ProgressReporter {
 public:
  // The most units a holding reporter keeps back before it reports them.
  static constexpr std::uint64_t max_held_units = 4096;

  ProgressReporter(ProgressSender sender, TaskType task_type, std::uint64_t total)
      : sender_(std::move(sender)),
        completed_(std::make_shared<std::atomic<std::uint64_t>>(0)),
        total_(total),
        task_type_(task_type) {}

  // A copy holds back nothing of the original's.
  ProgressReporter(const ProgressReporter& other)
      : sender_(other.sender_),
        completed_(other.completed_),
        total_(other.total_),
        task_type_(other.task_type_),
        stop_(other.stop_),
        holds_(other.holds_) {}
  ProgressReporter(ProgressReporter&& other) noexcept
      : sender_(std::move(other.sender_)),
        completed_(std::move(other.completed_)),
        total_(other.total_),
        task_type_(other.task_type_),
        stop_(std::move(other.stop_)),
        holds_(other.holds_),
        held_(std::exchange(other.held_, 0)) {}
  ProgressReporter& operator=(const ProgressReporter&) = delete;
  ProgressReporter& operator=(ProgressReporter&&) = delete;
  // Reports what it still holds, unless a failure is on its way out: a
  // stage that fails must not wait for room on the channel to say so.
  ~ProgressReporter() {
    if (std::uncaught_exceptions() == 0) flush();
  }

  // A copy whose sends give up when `stop` is requested while the channel
  // is full: work on the shared pool must never stay blocked on a consumer
  // once its stage is being torn down.
  ProgressReporter stopping_on(std::stop_token stop) const {
    ProgressReporter copy = *this;
    copy.stop_ = std::move(stop);
    return copy;
  }

  // A copy that holds its units back until flush(), until it holds
  // max_held_units or until it goes: for one thread's share of a stage,
  // whose units then reach the channel together. The events are the same,
  // only later; each holding copy belongs to one thread.
  ProgressReporter holding() const {
    ProgressReporter copy = *this;
    copy.holds_ = true;
    return copy;
  }

  // One unit finished: reports min(total, count), waiting while the channel
  // is full. The counter itself goes on past the total.
  void completed_unit() const {
    if (holds_) {
      if (++held_ >= max_held_units) flush();
      return;
    }
    completed_units(1);
  }
  // n units finished: the events of n completed_unit calls, at once.
  void completed_units(std::uint64_t n) const;
  // Reports the units held back.
  void flush() const {
    if (held_ == 0) return;
    completed_units(std::exchange(held_, 0));
  }
  // Sends {task type, total, completed}; a closed channel discards it.
  void send_update(std::uint64_t completed) const;
  // Sends the counter's current value, uncapped.
  void send_current_state() const;

  TaskType task_type() const { return task_type_; }
  std::uint64_t total() const { return total_; }

 private:
  ProgressSender sender_;
  std::shared_ptr<std::atomic<std::uint64_t>> completed_;
  std::uint64_t total_;
  TaskType task_type_;
  std::stop_token stop_;  // none: sends wait for room as long as it takes
  bool holds_ = false;
  mutable std::uint64_t held_ = 0;
};

}  // namespace vantory::core::pipeline
