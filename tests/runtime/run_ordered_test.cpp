/*
 * Tests run_ordered on a ThreadPool and run_ordered_blocking on threads of its own. Each maps a
 * vector through a function, which may take a stop_token, and returns the results in input order
 * without the elements whose call threw Cancelled. The first exception to happen leaves the call,
 * but only after the other calls were asked to stop and have ended. ways() wraps both forms behind
 * the one FanOut signature so that shared behaviour is checked for each.
 */
#include "vantory/runtime/run_ordered.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "wait_for_stop.h"

namespace vantory::runtime {
namespace {

using testing::wait_for_stop;

// Gives 0 up to count-1, so numbers(3) is {0, 1, 2}.
std::vector<int> numbers(int count) {
  std::vector<int> v(count);
  std::iota(v.begin(), v.end(), 0);
  return v;
}

// Both ways of fanning out, for the behaviour they share.
using FanOut =
    std::function<std::vector<std::string>(std::vector<int>, std::function<std::string(std::stop_token, int)>)>;

struct Way {
  const char* name;
  FanOut run;
};

// The pool is captured by reference, so it must outlive the returned Ways.
std::vector<Way> ways(ThreadPool& pool) {
  return {
      {"pool", [&pool](auto elements, auto fn) { return run_ordered(pool, std::move(elements), fn); }},
      {"own threads", [](auto elements, auto fn) { return run_ordered_blocking(std::move(elements), fn); }},
  };
}

TEST(RunOrdered, ResultsComeBackInInputOrderLeavingOutCancelledElements) {
  ThreadPool pool(3);
  struct Case {
    int count;
    std::vector<std::string> expected;  // odd elements cancel themselves
  };
  // Odd elements cancel themselves, so 2 elements give just "0" and 9 elements give the five even
  // numbers.
  const Case cases[] = {
      {0, {}},
      {1, {"0"}},
      {2, {"0"}},
      {9, {"0", "2", "4", "6", "8"}},
  };
  for (const auto& way : ways(pool)) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ", " + std::to_string(c.count) + " elements");
      auto out = way.run(numbers(c.count), [](std::stop_token, int i) {
        if (i % 2 == 1) throw Cancelled{};
        return std::to_string(i);
      });
      EXPECT_EQ(out, c.expected);
    }
  }
}

TEST(RunOrdered, OrderHoldsWhenTheLastElementFinishesFirst) {
  constexpr int count = 6;
  std::vector<std::unique_ptr<std::latch>> done;
  for (int i = 0; i < count; ++i) done.push_back(std::make_unique<std::latch>(1));
  std::mutex mutex;
  std::vector<int> finished;

  // Each element waits for the one after it, so they end in reverse order.
  auto out = run_ordered_blocking(numbers(count), [&](int i) {
    if (i + 1 < count) done[i + 1]->wait();
    {
      std::lock_guard lock(mutex);
      finished.push_back(i);
    }
    done[i]->count_down();
    return i * i;
  });
  // finished records the reversed end order, yet out keeps input order, with i*i at index i.
  EXPECT_EQ(finished, (std::vector<int>{5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(out, (std::vector<int>{0, 1, 4, 9, 16, 25}));
}

TEST(RunOrdered, ManyElementsOnThePool) {
  constexpr int count = 2000;
  auto out = run_ordered(numbers(count), [](int i) {
    long sum = 0;
    for (int k = 0; k <= i % 97; ++k) sum += k;  // uneven work
    return std::pair{i, sum};
  });
  ASSERT_EQ(out.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    long n = i % 97;
    // Element i sums 0..i%97; for i = 100, n is 3 and the expected sum is 3*4/2 = 6.
    ASSERT_EQ(out[i], std::pair(i, n * (n + 1) / 2));
  }
}

// The first exception in the order elements end leaves; by then the others
// were asked to stop and have all ended.
TEST(RunOrdered, FirstExceptionLeavesAfterTheOthersEnded) {
  constexpr int count = 8;
  std::atomic<int> running = 0;
  try {
    (void)run_ordered_blocking(numbers(count), [&](std::stop_token stop, int i) {
      ++running;
      // Element 5 throws at once, and the other elements block until the stop request that this
      // failure triggers.
      if (i == 5) {
        --running;
        throw std::runtime_error("element 5");
      }
      wait_for_stop(stop);
      --running;
      // Element 2 also throws, but only after that stop, so element 5's exception is the one that
      // leaves.
      if (i == 2) throw std::runtime_error("element 2, after the stop");
      return i;
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "element 5");
  }
  // running back at zero shows that every call had ended before the exception reached the caller.
  EXPECT_EQ(running, 0);
}

TEST(RunOrdered, ExceptionOnThePoolLeavesNoCallRunning) {
  ThreadPool pool(2);
  std::atomic<int> running = 0;
  std::atomic<int> started = 0;
  try {
    (void)run_ordered(pool, numbers(50), [&](int i) {
      ++running;
      ++started;
      long sum = 0;
      for (int k = 0; k < 10000; ++k) sum += k ^ i;
      --running;
      // Element 0 fails after its work is done, and the pool form must still wait for the calls in
      // flight, which running being zero checks.
      if (i == 0) throw std::invalid_argument("element 0");
      return sum;
    });
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "element 0");
  }
  EXPECT_EQ(running, 0);
  // started is only required to be at least one, since how many calls begin before the failure is
  // seen depends on scheduling.
  EXPECT_GE(started, 1);
}

}  // namespace
}  // namespace vantory::runtime
