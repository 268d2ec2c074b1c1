// The progress forwarder on a clock the test reads out: which of a stage's
// messages reach the page.
#include "discovery/progress_forwarder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "vantory/runtime/join_handle.h"

namespace vantory::app::discovery {
namespace {

using core::ProgressEvent;
using core::TaskType;
using namespace std::chrono_literals;

// One event as the forwarder receives it: the stage's units, and when.
struct Timed {
  std::uint64_t completed;
  std::uint64_t total;
  std::chrono::microseconds at;
};

// The `completed` counts that reach the page. The clock reads 0 when the
// forwarder starts, then each event's time as it is received.
std::vector<std::uint64_t> forwarded(const std::vector<Timed>& events) {
  auto queue = runtime::Channel<ProgressEvent>::unbounded();
  std::vector<std::chrono::steady_clock::time_point> readings{std::chrono::steady_clock::time_point()};
  for (const Timed& e : events) {
    EXPECT_TRUE(queue.sender.send(ProgressEvent{TaskType::collect, e.total, e.completed}));
    readings.push_back(std::chrono::steady_clock::time_point() + e.at);
  }
  queue.sender = {};
  std::size_t reading = 0;
  std::vector<std::uint64_t> out;
  forward_progress(
      queue.receiver, [&](const ProgressEvent& e) { out.push_back(e.completed_tasks); },
      [&] { return readings.at(reading++); });
  EXPECT_EQ(reading, readings.size()) << "one reading at the start and one per event";
  return out;
}

TEST(ProgressForwarder, StageBoundariesAlwaysPassAndBetweenThemAtMostOneMessagePer50Ms) {
  // A stage whose 1,000 units all finish within 50 ms of its start.
  std::vector<Timed> burst{{0, 1000, 0us}};
  for (std::uint64_t i = 1; i <= 1000; ++i) burst.push_back({i, 1000, std::chrono::microseconds(i * 49)});

  const struct {
    const char* name;
    std::vector<Timed> events;
    std::vector<std::uint64_t> expected;
  } cases[] = {
      {"a burst keeps only 0 of n and n of n", burst, {0, 1000}},
      {"a stage without units reports 0 of 0", {{0, 0, 0us}}, {0}},
      {"30 ms after a forwarded message: dropped; 60 ms after: forwarded",
       {{0, 10, 0us}, {1, 10, 30ms}, {2, 10, 60ms}},
       {0, 2}},
      {"the time counts from the last forwarded message, not the last dropped one",
       {{0, 10, 0us}, {1, 10, 30ms}, {2, 10, 60ms}, {3, 10, 100ms}, {4, 10, 110ms}},
       {0, 2, 4}},
      {"elapsed time is truncated to whole milliseconds: 49.9 ms is 49",
       {{0, 10, 0us}, {1, 10, 49'900us}, {2, 10, 50'000us}},
       {0, 2}},
      {"the start counts as the last attempt", {{3, 10, 49ms}, {4, 10, 50ms}}, {4}},
      {"a boundary resets the interval",
       {{5, 10, 100ms}, {10, 10, 120ms}, {0, 4, 121ms}, {1, 4, 160ms}, {2, 4, 171ms}, {4, 4, 172ms}},
       {5, 10, 0, 2, 4}},
  };
  for (const auto& c : cases) EXPECT_EQ(forwarded(c.events), c.expected) << c.name;
}

TEST(ProgressForwarder, EndsOnceTheQueueIsClosedAndDrained) {
  auto queue = runtime::Channel<ProgressEvent>::bounded(progress_queue_capacity);
  std::vector<ProgressEvent> seen;
  auto forwarder = runtime::spawn([&] {
    forward_progress(
        queue.receiver, [&](const ProgressEvent& e) { seen.push_back(e); },
        [] { return std::chrono::steady_clock::time_point(); });
  });
  // More than the queue holds: the sender waits for the forwarder.
  for (std::uint64_t i = 0; i <= 2 * progress_queue_capacity; ++i) {
    ASSERT_TRUE(queue.sender.send(ProgressEvent{TaskType::aggregate_accounts, 2 * progress_queue_capacity, i}));
  }
  queue.sender = {};
  ASSERT_TRUE(forwarder.join());
  EXPECT_EQ(seen, (std::vector<ProgressEvent>{{TaskType::aggregate_accounts, 40, 0},
                                              {TaskType::aggregate_accounts, 40, 40}}));
}

}  // namespace
}  // namespace vantory::app::discovery
