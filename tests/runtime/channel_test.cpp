#include "vantory/runtime/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "vantory/runtime/oneshot.h"
#include "vantory/util/broken_invariant.h"

namespace vantory::runtime {
namespace {

// Counts that go up by one make one run.
struct Count {
  int value = 0;
  friend bool operator==(const Count&, const Count&) = default;
};

}  // namespace

template <>
struct RunTraits<Count> {
  struct Run {
    int first = 0;
    int size = 0;
  };
  static Run single(Count c) { return {c.value, 1}; }
  static bool extend(Run& run, const Count& c) {
    if (c.value != run.first + run.size) return false;
    ++run.size;
    return true;
  }
  static Count take_front(Run& run) {
    --run.size;
    return Count{run.first++};
  }
  static bool empty(const Run& run) { return run.size == 0; }
};

namespace {

struct Kind {
  const char* name;
  std::function<Channel<int>()> make;
};

const Kind kind_count[] = {
    {"bounded", [] { return Channel<int>::bounded(10); }},
    {"unbounded", [] { return Channel<int>::unbounded(); }},
};

TEST(Channel, ClosesForTheReceiverWhenTheLastSenderIsGone) {
  for (const auto& kind : kind_count) {
    SCOPED_TRACE(kind.name);
    auto [tx, rx] = kind.make();
    {
      Sender<int> copy = tx;
      Sender<int> assigned;
      assigned = copy;
      Sender<int> moved = std::move(tx);  // the moved-from sender counts no more
      EXPECT_TRUE(moved.send(1));
      EXPECT_TRUE(copy.send(2));
      EXPECT_TRUE(assigned.send(3));
    }
    EXPECT_EQ(rx.recv(), 1);
    EXPECT_EQ(rx.recv(), 2);
    EXPECT_EQ(rx.recv(), 3);
    EXPECT_EQ(rx.recv(), std::nullopt);
    EXPECT_EQ(rx.recv(), std::nullopt);
  }
}

TEST(Channel, AWaitingReceiverLearnsThatTheLastSenderLeft) {
  auto [tx, rx] = Channel<int>::bounded(1);
  std::thread reader([&rx = rx] { EXPECT_EQ(rx.recv(), std::nullopt); });
  { auto gone = std::move(tx); }
  reader.join();
}

// A closed or destroyed receiver fails the send that waits for room and
// every send after it, at once.
TEST(Channel, SendsFailWhenTheReceiverIsClosedOrGone) {
  struct Case {
    const char* name;
    bool destroy;
  };
  for (const auto& c : {Case{"closed", false}, Case{"destroyed", true}}) {
    SCOPED_TRACE(c.name);
    auto [tx, rx] = Channel<int>::bounded(1);
    std::latch filled(1);
    std::thread writer([&tx = tx, &filled] {
      EXPECT_TRUE(tx.send(1));
      filled.count_down();
      EXPECT_FALSE(tx.send(2));  // waits for room until the receiver goes
    });
    filled.wait();
    std::optional<Receiver<int>> receiver(std::move(rx));
    if (c.destroy) {
      receiver.reset();
    } else {
      receiver->close();
    }
    writer.join();
    EXPECT_TRUE(tx.is_closed());
    EXPECT_FALSE(tx.send(3));
    auto refused = tx.try_send(4);
    EXPECT_TRUE(refused.is_closed());
    EXPECT_EQ(refused.take_back(), 4);
    if (!c.destroy) {
      // What was buffered before the close can still be taken.
      EXPECT_EQ(receiver->recv(), 1);
      EXPECT_EQ(receiver->recv(), std::nullopt);
    }
  }
}

TEST(Channel, TrySendReportsFullAndHandsTheValueBack) {
  auto [tx, rx] = Channel<std::string>::bounded(2);
  EXPECT_TRUE(tx.try_send("a"));
  EXPECT_TRUE(tx.try_send("b"));
  auto full = tx.try_send("c");
  EXPECT_TRUE(full.is_full());
  EXPECT_EQ(full.take_back(), "c");
  EXPECT_EQ(rx.recv(), "a");
  EXPECT_EQ(tx.try_send("c").status(), TrySendStatus::sent);
  EXPECT_EQ(rx.recv(), "b");
  EXPECT_EQ(rx.recv(), "c");
}

TEST(Channel, ABoundedChannelNeverHoldsMoreThanItsCapacity) {
  constexpr std::size_t capacity = 3;
  constexpr int item_count = 2000;
  auto [tx, rx] = Channel<int>::bounded(capacity);
  std::atomic<int> sent = 0;
  std::thread writer([&sent, tx = std::move(tx)]() mutable {
    for (int i = 0; i < item_count; ++i) {
      ASSERT_TRUE(tx.send(i));
      ++sent;
    }
  });
  int received = 0;
  while (auto item = rx.recv()) {
    ASSERT_EQ(*item, received);
    ++received;
    // A send returns only once its item is in, so after `received` items
    // left, at most `received + capacity` sends can have returned.
    ASSERT_LE(sent.load(), received + static_cast<int>(capacity));
  }
  writer.join();
  EXPECT_EQ(received, item_count);
}

TEST(Channel, AnUnboundedSendNeverWaits) {
  constexpr int item_count = 10000;
  auto [tx, rx] = Channel<int>::unbounded();
  for (int i = 0; i < item_count; ++i) ASSERT_TRUE(tx.send(i));
  { auto gone = std::move(tx); }
  int next = 0;
  while (auto item = rx.recv()) ASSERT_EQ(*item, next++);
  EXPECT_EQ(next, item_count);
}

TEST(Channel, AStopRequestEndsAWaitWithoutLosingItems) {
  auto [tx, rx] = Channel<int>::bounded(1);
  {
    std::stop_source stop;
    std::thread reader([&rx = rx, token = stop.get_token()] { EXPECT_EQ(rx.recv(token), std::nullopt); });
    stop.request_stop();
    reader.join();
  }
  ASSERT_TRUE(tx.send(1));
  {
    std::stop_source stop;
    std::thread writer([&tx = tx, token = stop.get_token()] { EXPECT_FALSE(tx.send(2, token)); });
    stop.request_stop();
    writer.join();
  }
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_EQ(rx.recv(stopped.get_token()), 1);  // a buffered item is still handed out
  EXPECT_TRUE(tx.try_send(3));                 // the refused 2 never went in
  EXPECT_EQ(rx.recv(), 3);
}

// Items still buffered die with the receiver, even while senders live on:
// a request that carries the way to answer it must not wait forever.
TEST(Channel, ADroppedReceiverDropsWhatIsBuffered) {
  auto [tx, rx] = Channel<OneshotSender<int>>::unbounded();
  auto [reply_tx, reply_rx] = oneshot<int>();
  ASSERT_TRUE(tx.send(std::move(reply_tx)));
  { auto gone = std::move(rx); }
  EXPECT_EQ(reply_rx.recv(), std::nullopt);
}

// A one-place channel of runs takes any number of items that continue its
// last run without waiting, and hands every item out once, in order.
TEST(Channel, RunsGrowInPlaceAndComeOutItemByItem) {
  auto [tx, rx] = Channel<Count>::bounded(1);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(tx.send(Count{i}));
  EXPECT_TRUE(tx.try_send(Count{1000}));
  EXPECT_TRUE(tx.try_send(Count{7}).is_full());  // a new run needs room
  std::thread late([&tx = tx] {
    EXPECT_TRUE(tx.send(Count{7}));  // waits until the first run is taken
    EXPECT_TRUE(tx.send_made([] { return Count{8}; }));
  });
  for (int i = 0; i <= 1000; ++i) ASSERT_EQ(rx.recv(), Count{i});
  late.join();
  EXPECT_EQ(rx.try_recv(), Count{7});
  tx = {};
  EXPECT_EQ(rx.recv(), Count{8});
  EXPECT_EQ(rx.recv(), std::nullopt);

  // Several senders that make their counts with the channel locked keep
  // one run, and a receiver that reads meanwhile sees every count once.
  auto [counts, reader] = Channel<Count>::bounded(1);
  std::atomic<int> next{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&next, counts = counts] {
      for (int i = 0; i < 5000; ++i) ASSERT_TRUE(counts.send_made([&] { return Count{next++}; }));
    });
  }
  counts = {};
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(reader.recv(), Count{i});
  for (auto& s : senders) s.join();
  EXPECT_EQ(reader.recv(), std::nullopt);
}

TEST(Channel, MisuseAndEmptyEnds) {
  EXPECT_THROW(Channel<int>::bounded(0), util::BrokenInvariant);
  Sender<int> unconnected;
  EXPECT_FALSE(unconnected.send(1));
  EXPECT_TRUE(unconnected.is_closed());
  Receiver<int> nothing;
  EXPECT_EQ(nothing.recv(), std::nullopt);
}

}  // namespace
}  // namespace vantory::runtime
