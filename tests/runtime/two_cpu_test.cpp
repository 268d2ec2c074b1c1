// Blocking producers, consumers and nested fan-out on two CPUs, the size of
// the CI machine: all of it must finish, whatever the interleaving.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <functional>
#include <numeric>
#include <vector>

#include "vantory/runtime/runtime.h"

namespace vantory::runtime {
namespace {

// Threads inherit the affinity of the thread that creates them, so pinning
// the main thread before any test pins everything the tests start.
class PinToTwoCpus : public ::testing::Environment {
 public:
  void SetUp() override {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    cpu_set_t two;
    CPU_ZERO(&two);
    int chosen = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && chosen < 2; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &two);
        ++chosen;
      }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  }
};

[[maybe_unused]] ::testing::Environment* const pinned_count = ::testing::AddGlobalTestEnvironment(new PinToTwoCpus);

TEST(TwoCpus, TheTestsRunPinned) {
  cpu_set_t now;
  CPU_ZERO(&now);
  ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
  EXPECT_LE(CPU_COUNT(&now), 2);
}

// Producers -> per-group consumers -> one collector, all on small bounded
// channels, many more threads than CPUs.
TEST(TwoCpus, ManyBlockingProducersAndConsumersDeliverEverything) {
  constexpr int group_count = 4;
  constexpr int producers_per_group = 8;
  constexpr int items_per_producer = 250;
  constexpr std::size_t capacity = 2;

  auto [total_tx, total_rx] = Channel<long>::bounded(capacity);
  TaskSet<void> tasks;
  for (int g = 0; g < group_count; ++g) {
    auto [tx, rx] = Channel<int>::bounded(capacity);
    for (int p = 0; p < producers_per_group; ++p) {
      tasks.spawn([tx = tx] {
        for (int i = 1; i <= items_per_producer; ++i) ASSERT_TRUE(tx.send(i));
      });
    }
    tasks.spawn([rx = std::move(rx), total_tx = total_tx]() mutable {
      long sum = 0;
      while (auto item = rx.recv()) sum += *item;
      ASSERT_TRUE(total_tx.send(sum));
    });
  }
  { auto gone = std::move(total_tx); }

  long total = 0;
  int sums = 0;
  while (auto sum = total_rx.recv()) {
    total += *sum;
    ++sums;
  }
  EXPECT_EQ(sums, group_count);
  EXPECT_EQ(total, long{group_count} * producers_per_group * items_per_producer * (items_per_producer + 1) / 2);
  while (auto outcome = tasks.join_next()) EXPECT_TRUE(outcome->has_value());
}

// Consumers that stop early release every producer still sending.
TEST(TwoCpus, ReceiversThatLeaveEarlyReleaseEveryProducer) {
  constexpr int consumer_count = 4;
  constexpr int producers_each = 6;
  constexpr int taken_count = 20;
  TaskSet<int> producers;
  TaskSet<void> consumers;
  for (int c = 0; c < consumer_count; ++c) {
    auto [tx, rx] = Channel<int>::bounded(1);
    for (int p = 0; p < producers_each; ++p) {
      producers.spawn([tx = tx] {
        int sent = 0;
        while (tx.send(sent)) ++sent;  // only a gone receiver ends this
        return sent;
      });
    }
    consumers.spawn([rx = std::move(rx)]() mutable {
      for (int i = 0; i < taken_count; ++i) ASSERT_TRUE(rx.recv().has_value());
    });
  }
  int delivered = 0;
  while (auto outcome = producers.join_next()) delivered += outcome->value();
  while (auto outcome = consumers.join_next()) EXPECT_TRUE(outcome->has_value());
  // Each receiver took taken_count and may have dropped at most one buffered item.
  EXPECT_GE(delivered, consumer_count * taken_count);
  EXPECT_LE(delivered, consumer_count * (taken_count + 1));
}

// A thread that owns a resource and serves requests, each answered on its
// own one-shot channel, for many concurrent callers.
TEST(TwoCpus, RequestsWithOneshotRepliesFromManyCallers) {
  constexpr int caller_count = 8;
  constexpr int requests_each = 100;
  struct Request {
    int question;
    OneshotSender<int> reply;
  };
  auto [tx, rx] = Channel<Request>::unbounded();
  auto server = spawn([rx = std::move(rx)]() mutable {
    int served = 0;
    while (auto request = rx.recv()) {
      (void)request->reply.send(request->question * 2);
      ++served;
    }
    return served;
  });
  TaskSet<void> callers;
  for (int c = 0; c < caller_count; ++c) {
    callers.spawn([tx = tx, c] {
      for (int i = 0; i < requests_each; ++i) {
        auto [reply_tx, reply_rx] = oneshot<int>();
        ASSERT_TRUE(tx.send(Request{c * 1000 + i, std::move(reply_tx)}));
        ASSERT_EQ(reply_rx.recv(), (c * 1000 + i) * 2);
      }
    });
  }
  { auto gone = std::move(tx); }
  while (auto outcome = callers.join_next()) EXPECT_TRUE(outcome->has_value());
  EXPECT_EQ(server.join().value(), caller_count * requests_each);
}

// Fan-out inside fan-out on a two-worker pool: a waiting caller runs its own
// queued tasks, so the workers never all wait on work nobody runs.
TEST(TwoCpus, NestedFanOutOnATwoWorkerPoolFinishes) {
  ThreadPool pool(2);
  constexpr int outer_count = 12;
  constexpr int inner_count = 30;
  std::vector<int> outer(outer_count);
  std::iota(outer.begin(), outer.end(), 0);
  auto sums = run_ordered(pool, outer, [&pool](int o) {
    std::vector<int> inner(inner_count);
    std::iota(inner.begin(), inner.end(), 0);
    auto parts = run_ordered(pool, inner, [o](int i) { return o * inner_count + i; });
    return std::accumulate(parts.begin(), parts.end(), 0L);
  });
  ASSERT_EQ(sums.size(), static_cast<std::size_t>(outer_count));
  for (int o = 0; o < outer_count; ++o) {
    long first = long{o} * inner_count;
    EXPECT_EQ(sums[o], inner_count * first + long{inner_count} * (inner_count - 1) / 2);
  }
}

// Several callers share one two-worker pool at once.
TEST(TwoCpus, ConcurrentFanOutsShareOnePool) {
  ThreadPool pool(2);
  constexpr int caller_count = 6;
  constexpr int element_count = 200;
  TaskSet<bool> callers;
  for (int c = 0; c < caller_count; ++c) {
    callers.spawn([&pool, c] {
      std::vector<int> elements(element_count);
      std::iota(elements.begin(), elements.end(), c);
      auto out = run_ordered(pool, elements, [](int e) { return e * 3; });
      for (int i = 0; i < element_count; ++i) {
        if (out[i] != (c + i) * 3) return false;
      }
      return true;
    });
  }
  while (auto outcome = callers.join_next()) EXPECT_TRUE(outcome->value());
}

}  // namespace
}  // namespace vantory::runtime
