/*
 * Tests TaskSet. spawn and spawn_on add tasks, join_next returns each outcome in the order tasks
 * end and gives nullopt once the set is empty, and cancel_all requests a stop for every task.
 * Destroying the set stops its tasks and waits for them. Each outcome holds either the value or a
 * JoinError. A fixture blocks a one-worker pool so that spawn_on tasks stay queued, which shows
 * join_next running them itself and cancelled queued tasks ending as cancelled without running.
 */
#include "vantory/runtime/task_set.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <vector>

#include "vantory/runtime/oneshot.h"
#include "wait_for_stop.h"

namespace vantory::runtime {
namespace {

using testing::wait_for_stop;

TEST(TaskSet, JoinNextGivesOutcomesInTheOrderTasksEnd) {
  constexpr int task_count = 4;
  TaskSet<int> set;
  std::vector<OneshotSender<int>> gates;
  for (int i = 0; i < task_count; ++i) {
    auto [tx, rx] = oneshot<int>();
    gates.push_back(std::move(tx));
    // Task i ends when its gate opens: with the number it is given, by
    // failing, or by leaving on cancellation.
    set.spawn([i, rx = std::move(rx)]() mutable -> int {
      auto order = rx.recv().value();
      if (order < 0) throw std::runtime_error("task " + std::to_string(i) + " failed");
      if (order == 0) throw Cancelled{};
      return i * 10;
    });
  }
  EXPECT_EQ(set.size(), 4u);

  struct Step {
    int open;
    int with;
    bool has_value;
    const char* text;
  };
  // Gates open in the order 2, 0, 3, 1, so join_next must give task 2's value 20 first, then task
  // 0's failure, task 3's cancellation and finally task 1's value 10.
  const Step steps[] = {
      {2, 1, true, ""},
      {0, -1, false, "task failed: task 0 failed"},
      {3, 0, false, "task was cancelled"},
      {1, 1, true, ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.open);
    ASSERT_TRUE(gates[step.open].send(step.with));
    // Only the gate just opened lets a task end, so join_next blocks until that task finishes and
    // returns its outcome.
    auto outcome = set.join_next();
    ASSERT_TRUE(outcome.has_value());
    ASSERT_EQ(outcome->has_value(), step.has_value);
    if (step.has_value) {
      EXPECT_EQ(outcome->value(), step.open * 10);
    } else {
      EXPECT_STREQ(outcome->error().what(), step.text);
    }
  }
  EXPECT_TRUE(set.empty());
  // An empty set gives nullopt, which is what ends the while loops below.
  EXPECT_EQ(set.join_next(), std::nullopt);
}

TEST(TaskSet, CancelAllStopsEveryRunningTask) {
  constexpr int task_count = 5;
  TaskSet<int> set;
  std::latch started(task_count);
  for (int i = 0; i < task_count; ++i) {
    set.spawn([&](std::stop_token stop) -> int {
      started.count_down();
      wait_for_stop(stop);
      // Without this line the task would return 1 after the stop and count as a value, not as
      // cancelled.
      throw_if_stop_requested(stop);
      return 1;
    });
  }
  // Waiting for every start means cancel_all reaches running tasks rather than queued ones.
  started.wait();
  set.cancel_all();
  int cancelled = 0;
  while (auto outcome = set.join_next()) {
    ASSERT_FALSE(outcome->has_value());
    cancelled += outcome->error().is_cancelled();
  }
  EXPECT_EQ(cancelled, task_count);
}

TEST(TaskSet, DroppingTheSetStopsAndWaitsForEveryTask) {
  constexpr int task_count = 6;
  std::atomic<int> ended = 0;
  std::latch started(task_count);
  {
    TaskSet<void> set;
    for (int i = 0; i < task_count; ++i) {
      set.spawn([&](std::stop_token stop) {
        started.count_down();
        wait_for_stop(stop);
        ++ended;
      });
    }
    // Each task ends only on a stop request, so ended reaching six shows that the set's destructor
    // requested stops and waited for all of them.
    started.wait();
  }
  EXPECT_EQ(ended, task_count);
}

class TaskSetOnBlockedPool : public ::testing::Test {
 protected:
  // pool_ and release_ are declared before blocker_, so both exist when this initializer submits
  // the blocking task.
  TaskSetOnBlockedPool() : blocker_(pool_.submit([this] { release_.wait(); })) {}
  // Counting down first lets the blocker end before blocker_'s destructor waits on it.
  ~TaskSetOnBlockedPool() override { release_.count_down(); }

  ThreadPool pool_{1};
  std::latch release_{1};
  JoinHandle<void> blocker_;
};

// With the only worker busy, the set's queued tasks are run by join_next.
TEST_F(TaskSetOnBlockedPool, JoinNextRunsQueuedPoolTasksItself) {
  TaskSet<int> set;
  for (int i = 0; i < 3; ++i) set.spawn_on(pool_, [i] { return i; });
  std::vector<int> seen;
  while (auto outcome = set.join_next()) seen.push_back(outcome->value());
  // The values come back in the order the tasks were queued, because this thread runs them itself.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST_F(TaskSetOnBlockedPool, CancelledPoolTasksThatNeverStartedEndAsCancelled) {
  std::atomic<int> ran = 0;
  TaskSet<int> set;
  for (int i = 0; i < 3; ++i) set.spawn_on(pool_, [&] { return ++ran; });
  set.cancel_all();
  int cancelled = 0;
  while (auto outcome = set.join_next()) cancelled += outcome->error().is_cancelled();
  EXPECT_EQ(cancelled, 3);
  // ran stays zero because cancel_all came while every task was still queued behind the blocker.
  EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace vantory::runtime
