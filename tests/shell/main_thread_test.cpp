#include "main_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vantory::shell::gtk {
namespace {

// Iterates the default main context until `done` (the watchdog bounds the
// wait). A short timer wakes the blocking iteration to look again.
void run_until(const std::function<bool()>& done) {
  const guint tick = g_timeout_add(
      5, [](gpointer) { return gboolean{G_SOURCE_CONTINUE}; }, nullptr);
  while (!done()) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
}

TEST(MainThread, WorkFromManyThreadsRunsOnTheMainThreadInPostingOrder) {
  MainThread main;
  constexpr int producers = 4;
  constexpr int per_producer = 2000;
  std::vector<std::pair<int, int>> seen;  // main thread only
  std::atomic<int> off_main{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < producers; ++p) {
    threads.emplace_back([&, p] {
      for (int i = 0; i < per_producer; ++i) {
        main.post([&, p, i] {
          if (!main.is_current()) ++off_main;
          seen.emplace_back(p, i);
        });
      }
    });
  }
  // A waiting call from yet another thread is answered meanwhile.
  std::optional<int> answered;
  std::thread caller([&] { answered = main.call([&] { return static_cast<int>(seen.size()) >= 0 ? 42 : 0; }); });
  run_until([&] { return seen.size() == producers * per_producer && answered.has_value(); });
  for (auto& t : threads) t.join();
  caller.join();

  EXPECT_EQ(off_main.load(), 0);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(producers * per_producer));
  std::vector<int> next(producers, 0);
  for (const auto& [p, i] : seen) {
    EXPECT_EQ(i, next[static_cast<std::size_t>(p)]) << "producer " << p;
    next[static_cast<std::size_t>(p)] = i + 1;
  }
  EXPECT_EQ(answered, 42);
}

TEST(MainThread, PostsFromTheMainThreadWaitTheirTurnAndCallsRunAtOnce) {
  MainThread main;
  std::vector<int> order;
  main.post([&] {
    order.push_back(1);
    main.post([&] { order.push_back(3); });  // after this one, not inside it
    order.push_back(2);
  });
  EXPECT_EQ(main.call([&] { return 7; }), 7);  // on the main thread: no waiting
  EXPECT_TRUE(order.empty());
  run_until([&] { return order.size() == 3; });
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MainThread, StoppingWakesEveryWaiterWithNothing) {
  MainThread main;
  std::optional<int> before, after;
  std::thread waiting([&] { before = main.call([] { return 1; }); });
  // The waiter's work is queued once the main context has something to do;
  // the main loop never runs it.
  while (!g_main_context_pending(nullptr)) std::this_thread::yield();
  main.stop();
  waiting.join();
  std::thread late([&] { after = main.call([] { return 2; }); });
  late.join();
  EXPECT_EQ(before, std::nullopt);
  EXPECT_EQ(after, std::nullopt);
}

}  // namespace
}  // namespace vantory::shell::gtk
