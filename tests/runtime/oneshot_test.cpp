/*
 * Tests the one-shot channel, where oneshot<T>() gives a sender and a receiver for a single value.
 * recv returns that value once, or nullopt when the sender was dropped, the receiver was closed or
 * a given stop token was triggered. send returns false once the receiver is closed or gone, and a
 * sender can be used only once.
 */
#include "vantory/runtime/oneshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "vantory/util/broken_invariant.h"

namespace vantory::runtime {
namespace {

TEST(Oneshot, DeliversOneValueOrClosed) {
  struct Case {
    const char* name;
    void (*act)(OneshotSender<std::string>&, OneshotReceiver<std::string>&);
    bool sent;
    std::optional<std::string> received;
  };
  const Case cases[] = {
      {"sent", [](auto& tx, auto&) { EXPECT_TRUE(tx.send("reply")); }, true, "reply"},
      {"sender dropped", [](auto& tx, auto&) { auto gone = std::move(tx); }, false, std::nullopt},
      {"receiver closed",
       [](auto& tx, auto& rx) {
         rx.close();
         EXPECT_TRUE(tx.is_closed());
         EXPECT_FALSE(tx.send("late"));
       },
       false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [tx, rx] = oneshot<std::string>();
    c.act(tx, rx);
    EXPECT_EQ(rx.recv(), c.received);
    // A second recv gives nullopt even when a value was delivered.
    EXPECT_EQ(rx.recv(), std::nullopt);  // the value is taken once
  }
}

TEST(Oneshot, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = oneshot<std::unique_ptr<int>>();
  { auto gone = std::move(rx); }
  EXPECT_TRUE(tx.is_closed());
  // Even this failed send uses up the sender.
  EXPECT_FALSE(tx.send(std::make_unique<int>(1)));
  EXPECT_THROW(tx.send(std::make_unique<int>(2)), util::BrokenInvariant);  // used up
}

TEST(Oneshot, RecvWaitsForTheOtherThread) {
  auto [tx, rx] = oneshot<int>();
  // The sender is moved into the thread, so recv blocks until that thread sends.
  std::thread replier([tx = std::move(tx)]() mutable { EXPECT_TRUE(tx.send(7)); });
  EXPECT_EQ(rx.recv(), 7);
  replier.join();
}

TEST(Oneshot, AStopRequestEndsTheWait) {
  auto [tx, rx] = oneshot<int>();
  std::stop_source stop;
  // recv with a token gives nullopt once a stop is requested, although nothing was sent.
  std::thread waiter([&rx = rx, token = stop.get_token()] { EXPECT_EQ(rx.recv(token), std::nullopt); });
  stop.request_stop();
  waiter.join();
  // The stopped wait leaves the channel open, so a later send succeeds and a plain recv then gets
  // the value.
  EXPECT_TRUE(tx.send(1));
  EXPECT_EQ(rx.recv(), 1);
}

}  // namespace
}  // namespace vantory::runtime
