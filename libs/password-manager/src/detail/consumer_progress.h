// Whether the consumer of an export's rows took all of them.
#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>

#include "vantory/password_manager/row_receiver.h"

namespace vantory::password_manager::detail {

struct ConsumerProgress {
  enum class State { reading, saw_end, stopped_early };

  // The first answer holds: a consumer that saw the end and then closes has
  // still taken every row.
  void settle(State answer) {
    {
      std::lock_guard lock(mutex);
      if (state != State::reading) return;
      state = answer;
    }
    settled.notify_all();
  }

  // Waits for the consumer's answer; `reading` when `stop` came first.
  State wait(std::stop_token stop) {
    std::unique_lock lock(mutex);
    settled.wait(lock, stop, [&] { return state != State::reading; });
    return state;
  }

  std::mutex mutex;
  std::condition_variable_any settled;
  State state = State::reading;
};

}  // namespace vantory::password_manager::detail
