// The main of every test program: GoogleTest with the per-test watchdog, and
// the diagnostic log switched off unless VANTORY_LOG asks for it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "watchdog.h"

#ifndef VANTORY_TEST_TIME_LIMIT_MS
#error "VANTORY_TEST_TIME_LIMIT_MS must give the default time limit of one test"
#endif

namespace vantory::testing {

namespace {

using Clock = std::chrono::steady_clock;

class Watchdog final : public ::testing::EmptyTestEventListener {
 public:
  Watchdog() : thread_([this](std::stop_token stop) { watch(stop); }) {}

  void OnTestStart(const ::testing::TestInfo& test) override {
    std::lock_guard lock(mutex_);
    name_ = std::string(test.test_suite_name()) + "." + test.name();
    started_ = Clock::now();
    limit_ = default_test_time_limit();
    changed_.notify_all();
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    std::lock_guard lock(mutex_);
    started_.reset();
    changed_.notify_all();
  }

  void set_limit(std::chrono::milliseconds limit) {
    std::lock_guard lock(mutex_);
    limit_ = limit;
    changed_.notify_all();
  }

 private:
  void watch(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
      if (!started_) {
        changed_.wait(lock, stop, [&] { return started_.has_value(); });
        continue;
      }
      const Clock::time_point deadline = *started_ + limit_;
      const auto seen = started_;
      const auto seen_limit = limit_;
      changed_.wait_until(lock, stop, deadline, [&] { return started_ != seen || limit_ != seen_limit; });
      if (started_ == seen && limit_ == seen_limit && Clock::now() >= deadline) {
        std::fprintf(stderr, "\n[ TIMEOUT  ] %s did not finish within %lld ms: stopped by the watchdog\n",
                     name_.c_str(), static_cast<long long>(limit_.count()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::string name_;
  std::optional<Clock::time_point> started_;
  std::chrono::milliseconds limit_{0};
  std::jthread thread_;  // last: stopped and joined before the members it reads go
};

Watchdog* watchdog = nullptr;

}  // namespace

std::chrono::milliseconds default_test_time_limit() {
  return std::chrono::milliseconds(VANTORY_TEST_TIME_LIMIT_MS);
}

void set_test_time_limit(std::chrono::milliseconds limit) {
  if (watchdog) watchdog->set_limit(limit);
}

}  // namespace vantory::testing

int main(int argc, char** argv) {
  // Quiet unless asked: a test that wants the log sets its own level.
  setenv("VANTORY_LOG", "off", /*overwrite=*/0);
  ::testing::InitGoogleTest(&argc, argv);
  auto* watchdog = new vantory::testing::Watchdog;  // owned by GoogleTest's listener list
  vantory::testing::watchdog = watchdog;
  ::testing::UnitTest::GetInstance()->listeners().Append(watchdog);
  const int result = RUN_ALL_TESTS();
  vantory::testing::watchdog = nullptr;
  delete ::testing::UnitTest::GetInstance()->listeners().Release(watchdog);
  return result;
}
