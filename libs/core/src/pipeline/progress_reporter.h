// Progress of one stage: its first event (completed 0) when it starts, then
// one event per finished unit, the count capped at the stage's total.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>

#include "vantory/core/progress.h"
#include "vantory/runtime/channel.h"

namespace vantory::core::pipeline {

// The progress reporter of one stage. Copies share one counter, so every
// task of the stage counts into it; each copy holds its own sender.
class ProgressReporter {
 public:
  ProgressReporter(ProgressSender sender, TaskType task_type, std::uint64_t total)
      : sender_(std::move(sender)),
        completed_(std::make_shared<std::atomic<std::uint64_t>>(0)),
        total_(total),
        task_type_(task_type) {}

  // A copy whose sends give up when `stop` is requested while the channel
  // is full: work on the shared pool must never stay blocked on a consumer
  // once its stage is being torn down.
  ProgressReporter stopping_on(std::stop_token stop) const {
    ProgressReporter copy = *this;
    copy.stop_ = std::move(stop);
    return copy;
  }

  // One unit finished: reports min(total, count), waiting while the channel
  // is full. The counter itself goes on past the total.
  void completed_unit() const;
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
};

}  // namespace vantory::core::pipeline
