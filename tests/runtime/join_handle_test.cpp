/*
 * Tests spawn, JoinHandle and ThreadPool::submit. join gives an outcome holding either the task's
 * value or a JoinError, and that error tells a failure apart from a cancellation. Each handle can
 * be joined only once. Dropping a handle requests a stop and then waits for the task to end, and a
 * task's captures are released when it ends rather than when it is joined. The fixture fills a
 * one-worker pool with a blocking task so that later submissions stay queued, which shows join
 * running a queued task itself and a cancelled queued task never running.
 */
#include "vantory/runtime/join_handle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "vantory/runtime/channel.h"
#include "vantory/runtime/thread_pool.h"
#include "vantory/util/broken_invariant.h"
#include "wait_for_stop.h"

namespace vantory::runtime {
namespace {

using testing::wait_for_stop;

TEST(Spawn, JoinGivesTheValue) {
  auto number = spawn([] { return 42; });
  auto pointer = spawn([] { return std::make_unique<std::string>("moved out"); });
  auto nothing = spawn([] {});

  auto n = number.join();
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(*n, 42);
  // join uses up the handle: valid() turns false, and the second join below throws
  // BrokenInvariant.
  EXPECT_FALSE(number.valid());
  // A move-only result passes through join and value(), since a unique_ptr cannot be copied.
  EXPECT_EQ(*pointer.join().value(), "moved out");
  // A void task still gives an outcome, and has_value is true when it returned normally.
  EXPECT_TRUE(nothing.join().has_value());
  EXPECT_THROW((void)number.join(), util::BrokenInvariant);
}

TEST(Spawn, JoinTellsFailureAndCancellationApart) {
  struct Case {
    const char* name;
    std::function<void(std::stop_token)> body;
    bool cancel;
    bool cancelled;
    std::string text;
    std::string failure_text;
  };
  // An exception that is not a std::exception shows as unknown exception, and a cancellation has
  // an empty failure_text.
  const Case cases[] = {
      {"std exception", [](std::stop_token) { throw std::runtime_error("disk gone"); }, false, false,
       "task failed: disk gone", "disk gone"},
      {"other exception", [](std::stop_token) { throw 7; }, false, false, "task failed: unknown exception",
       "unknown exception"},
      {"gives up by itself", [](std::stop_token) { throw Cancelled{}; }, false, true, "task was cancelled", ""},
      {"honours a stop request",
       [](std::stop_token stop) {
         // The task blocks until cancel() requests a stop, and throw_if_stop_requested then turns
         // that request into Cancelled, so the outcome counts as cancelled rather than failed.
         wait_for_stop(stop);
         throw_if_stop_requested(stop);
       },
       true, true, "task was cancelled", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto handle = spawn(c.body);
    // cancel must come before join here, or join would wait forever on a task that ends only when
    // stopped.
    if (c.cancel) handle.cancel();
    auto outcome = handle.join();
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().is_cancelled(), c.cancelled);
    EXPECT_EQ(outcome.error().is_failure(), !c.cancelled);
    EXPECT_EQ(outcome.error().what(), c.text);
    EXPECT_EQ(outcome.error().failure_text(), c.failure_text);
    std::ostringstream shown;
    // Streaming the error prints the same text as what().
    shown << outcome.error();
    EXPECT_EQ(shown.str(), c.text);
  }
}

TEST(Spawn, ValueOfAFailedTaskRethrowsItsOwnException) {
  auto failed = spawn([]() -> int { throw std::out_of_range("index 9"); }).join();
  // value() on a failed outcome rethrows the task's own exception type, while a cancelled outcome
  // throws JoinError instead.
  EXPECT_THROW((void)failed.value(), std::out_of_range);

  auto cancelled = spawn([]() -> int { throw Cancelled{}; }).join();
  EXPECT_THROW((void)cancelled.value(), JoinError);

  auto failed_void = spawn([] { throw std::out_of_range("index 9"); }).join();
  EXPECT_THROW(failed_void.value(), std::out_of_range);
}

TEST(Spawn, DroppingTheHandleStopsTheTaskAndWaitsForIt) {
  std::atomic<bool> ended = false;
  std::latch started(1);
  {
    auto handle = spawn([&](std::stop_token stop) {
      started.count_down();
      wait_for_stop(stop);
      ended = true;
    });
    // Waiting on started puts the drop at a point where the task is inside wait_for_stop, so only
    // the destructor's stop request can end it; ended being true afterwards shows the destructor
    // also waited.
    started.wait();
  }
  EXPECT_TRUE(ended);
}

// Someone who reads a task's channel until it closes must not need to join
// the task first: its captures go when it ends.
TEST(Spawn, ACapturedSenderGoesWhenTheTaskEnds) {
  ThreadPool pool(1);
  struct Case {
    const char* name;
    std::function<JoinHandle<void>(Sender<int>)> start;
  };
  const Case cases[] = {
      {"own thread", [](Sender<int> tx) { return spawn([tx = std::move(tx)]() mutable { tx.send(1); }); }},
      {"pool", [&](Sender<int> tx) { return pool.submit([tx = std::move(tx)]() mutable { tx.send(1); }); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [tx, rx] = Channel<int>::unbounded();
    auto handle = c.start(std::move(tx));
    // 1 and then nullopt show that the channel closed before join: the Sender captured by the task
    // was destroyed when the task ended.
    EXPECT_EQ(rx.recv(), 1);
    EXPECT_EQ(rx.recv(), std::nullopt);
    EXPECT_TRUE(handle.join().has_value());
  }
}

class JoinOnBlockedPool : public ::testing::Test {
 protected:
  // The pool's only worker waits until `release` is counted down.
  JoinOnBlockedPool() : blocker_(pool_.submit([this] { release_.wait(); })) {}
  // Counting down runs before the members are destroyed, so the blocker task can end before
  // blocker_ is dropped and waited on.
  ~JoinOnBlockedPool() override { release_.count_down(); }

  // The order matters: pool_ and release_ exist before blocker_'s initializer submits a task that
  // uses them, and blocker_ is destroyed first.
  ThreadPool pool_{1};
  std::latch release_{1};
  JoinHandle<void> blocker_;
};

TEST_F(JoinOnBlockedPool, JoinRunsAQueuedTaskOnTheCallingThread) {
  auto handle = pool_.submit([] { return std::this_thread::get_id(); });
  // The only worker is held by the blocker, so join runs the queued task on this thread and the
  // task sees this thread's id.
  EXPECT_EQ(handle.join().value(), std::this_thread::get_id());
}

TEST_F(JoinOnBlockedPool, CancellingAQueuedTaskMeansItNeverRuns) {
  std::atomic<bool> ran = false;
  auto [tx, rx] = Channel<int>::unbounded();
  auto handle = pool_.submit([&ran, tx = std::move(tx)] { ran = true; });
  handle.cancel();
  EXPECT_EQ(rx.recv(), std::nullopt);  // its captures are gone already
  auto outcome = handle.join();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_TRUE(outcome.error().is_cancelled());
  // ran stays false because the cancelled task was still queued behind the blocker.
  EXPECT_FALSE(ran);
}

TEST(ThreadPool, HasAtLeastTwoWorkersByDefault) {
  // The shared pool is built with default_size workers.
  EXPECT_GE(ThreadPool::default_size(), 2u);
  EXPECT_EQ(ThreadPool::shared().size(), ThreadPool::default_size());
}

}  // namespace
}  // namespace vantory::runtime
