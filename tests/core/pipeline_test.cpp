#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <vector>

#include "pipeline/pipeline.h"
#include "vantory/runtime/channel.h"

namespace vantory::core::pipeline {
namespace {

using Events = std::vector<ProgressEvent>;

Events drain(runtime::Receiver<ProgressEvent>& rx) {
  Events out;
  while (auto e = rx.recv()) out.push_back(*e);
  return out;
}

TEST(ProgressReporter, CapsTheCountAtTheTotalButNotTheFirstEvent) {
  auto [tx, rx] = runtime::Channel<ProgressEvent>::unbounded();
  {
    ProgressReporter r(tx, TaskType::collect, 2);
    r.send_current_state();
    for (int i = 0; i < 4; ++i) r.completed_unit();
    ProgressReporter zero(tx, TaskType::collect_merge, 0);
    zero.send_current_state();
    zero.completed_unit();
    // Copies share the counter.
    ProgressReporter copy = zero;
    copy.completed_unit();
    zero.send_current_state();  // uncapped: the counter itself went on
  }
  tx = {};
  const Events expected{
      {TaskType::collect, 2, 0},       {TaskType::collect, 2, 1},       {TaskType::collect, 2, 2},
      {TaskType::collect, 2, 2},       {TaskType::collect, 2, 2},       {TaskType::collect_merge, 0, 0},
      {TaskType::collect_merge, 0, 0}, {TaskType::collect_merge, 0, 0}, {TaskType::collect_merge, 0, 2}};
  EXPECT_EQ(drain(rx), expected);
}

TEST(ProgressReporter, ADroppedReceiverIsHarmless) {
  auto [tx, rx] = runtime::Channel<ProgressEvent>::bounded(1);
  rx = {};
  ProgressReporter r(tx, TaskType::collect, 5);
  // More events than the channel holds: none may block (the watchdog would
  // stop the test) or throw.
  EXPECT_NO_THROW({
    r.send_current_state();
    for (int i = 0; i < 10; ++i) r.completed_unit();
  });
  EXPECT_TRUE(tx.is_closed());
}

// Squares; the first element finishes only after the last has, so the
// outputs cannot come back in input order by the order they were made. (The
// pool has at least two workers, and the calling thread helps, so the last
// element always gets a thread while the first waits.)
struct Square {
  std::shared_ptr<std::latch> last_done = std::make_shared<std::latch>(1);
  int last = 0;
  int run(int x, const ProgressReporter& reporter) const {
    if (x == 0) last_done->wait();
    reporter.completed_unit();
    if (x == last) last_done->count_down();
    return x * x;
  }
};

TEST(Pipeline, ComponentTasksComeBackInInputOrder) {
  auto [tx, rx] = runtime::Channel<ProgressEvent>::unbounded();
  std::vector<int> out;
  {
    const ProgressSender sender = std::move(tx);
    out = run_stage_per_element(sender, TaskType::aggregate_accounts, 8, std::make_shared<Square>(Square{.last = 7}),
                                std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}, Fanout::cpu);
  }
  EXPECT_EQ(out, (std::vector<int>{0, 1, 4, 9, 16, 25, 36, 49}));
  const Events events = drain(rx);
  ASSERT_EQ(events.size(), 9u);
  EXPECT_EQ(events.front(), (ProgressEvent{TaskType::aggregate_accounts, 8, 0}));
  for (const auto& e : events) EXPECT_LE(e.completed_tasks, 8u);
}

TEST(Pipeline, EmptyInputSendsTheFirstEventOnly) {
  auto [tx, rx] = runtime::Channel<ProgressEvent>::unbounded();
  {
    const ProgressSender sender = std::move(tx);
    auto out =
        run_stage_per_element(sender, TaskType::aggregate_identity_cluster, 0,
                              std::make_shared<Square>(Square{.last = -1}), std::vector<int>{}, Fanout::blocking);
    EXPECT_TRUE(out.empty());
  }
  EXPECT_EQ(drain(rx), (Events{{TaskType::aggregate_identity_cluster, 0, 0}}));
}

struct FailsOnThree {
  std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> finished = std::make_shared<std::atomic<int>>(0);
  int run(std::stop_token stop, int x, const ProgressReporter&) const {
    ++*started;
    if (x == 3) throw std::runtime_error("broken invariant");
    // The others wait until they are asked to stop.
    std::mutex mutex;
    std::condition_variable_any asked;
    std::unique_lock lock(mutex);
    asked.wait(lock, stop, [] { return false; });
    ++*finished;
    return x;
  }
};

TEST(Pipeline, AnExceptionEndsTheStageAfterTheOthersStopped) {
  auto task = std::make_shared<FailsOnThree>();
  const ProgressSender sender;
  EXPECT_THROW(
      run_stage_per_element(sender, TaskType::collect, 6, task, std::vector<int>{0, 1, 2, 3, 4, 5}, Fanout::blocking),
      std::runtime_error);
  // Every other task that started has ended before the stage left (a task
  // asked to stop before it began may never run).
  EXPECT_EQ(task->finished->load(), task->started->load() - 1);
}

// Fails once another run is reporting; the others report more events than
// the channel holds (its one place is taken by the stage's first event).
struct FailsFirstOthersReportALot {
  std::shared_ptr<std::atomic<bool>> reporting = std::make_shared<std::atomic<bool>>(false);
  int run(int x, const ProgressReporter& reporter) const {
    if (x == 0) {
      reporting->wait(false);
      throw std::runtime_error("broken invariant");
    }
    reporting->store(true);
    reporting->notify_all();
    for (int i = 0; i < 100; ++i) reporter.completed_unit();
    return x;
  }
};

TEST(Pipeline, PoolRunsWaitingOnAFullProgressChannelStopWhenTheStageFails) {
  // Nobody reads the progress while the stage runs: without the stop, the
  // runs would wait for room on the shared pool forever.
  auto [tx, rx] = runtime::Channel<ProgressEvent>::bounded(1);
  const ProgressSender sender = std::move(tx);
  EXPECT_THROW(
      run_stage_per_element(sender, TaskType::aggregate_accounts, 8, std::make_shared<FailsFirstOthersReportALot>(),
                            std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}, Fanout::cpu),
      std::runtime_error);
}

}  // namespace
}  // namespace vantory::core::pipeline
