// The main of every test program: GoogleTest with the per-test watchdog, and
// the diagnostic log switched off unless VANTORY_LOG asks for it.
//
// The watchdog is there to catch deadlocks, not slow machines: its limits are
// generous and wall-clock (a deadlocked test uses no CPU time), and they grow
// with the build (sanitizers) and with VANTORY_TEST_TIME_SCALE from the
// environment, for machines slower than any we know of.
//
// It is a real-time interval timer, not a thread: tests fork children that
// start threads of their own, which a sanitizer forbids after a fork of a
// process that has more than one thread.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "watchdog.h"

#ifndef VANTORY_TEST_TIME_LIMIT_MS
#error "VANTORY_TEST_TIME_LIMIT_MS must give the default time limit of one test"
#endif
#ifndef VANTORY_TEST_TIME_SCALE
#error "VANTORY_TEST_TIME_SCALE must give the build's factor on every time limit"
#endif

namespace vantory::testing {

namespace {

using Clock = std::chrono::steady_clock;

// What the signal handler writes, prepared before the timer is armed: the
// handler itself may only call async-signal-safe functions.
char message[1024];
std::size_t message_size = 0;

Clock::time_point started;
bool running = false;

extern "C" void on_time_limit(int) {
  (void)!::write(STDERR_FILENO, message, message_size);
  ::_exit(EXIT_FAILURE);
}

void arm(std::chrono::milliseconds after) {
  const auto ms = std::max<std::chrono::milliseconds::rep>(after.count(), 1);
  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(ms / 1000);
  timer.it_value.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  ::setitimer(ITIMER_REAL, &timer, nullptr);
}

void disarm() {
  const itimerval none{};
  ::setitimer(ITIMER_REAL, &none, nullptr);
}

void prepare_message(const std::string& name, std::chrono::milliseconds limit) {
  const int n = std::snprintf(message, sizeof message,
                              "\n[ TIMEOUT  ] %s did not finish within %lld ms: stopped by the watchdog\n",
                              name.c_str(), static_cast<long long>(limit.count()));
  message_size = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof message - 1);
}

std::string running_name;

// The factor on every limit: the build's, times the environment's.
double scale() {
  static const double factor = [] {
    double from_environment = 1.0;
    if (const char* text = std::getenv("VANTORY_TEST_TIME_SCALE"); text && *text) {
      char* end = nullptr;
      const double parsed = std::strtod(text, &end);
      if (end && *end == '\0' && parsed > 0) {
        from_environment = parsed;
      } else {
        std::fprintf(stderr, "VANTORY_TEST_TIME_SCALE=%s is not a positive number; using 1\n", text);
      }
    }
    return static_cast<double>(VANTORY_TEST_TIME_SCALE) * from_environment;
  }();
  return factor;
}

std::chrono::milliseconds scaled(std::chrono::milliseconds limit) {
  return std::chrono::milliseconds(
      static_cast<std::chrono::milliseconds::rep>(static_cast<double>(limit.count()) * scale()));
}

class Watchdog final : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& test) override {
    running_name = std::string(test.test_suite_name()) + "." + test.name();
    started = Clock::now();
    running = true;
    const auto limit = scaled(default_test_time_limit());
    prepare_message(running_name, limit);
    arm(limit);
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    disarm();
    running = false;
  }
};

}  // namespace

std::chrono::milliseconds default_test_time_limit() { return std::chrono::milliseconds(VANTORY_TEST_TIME_LIMIT_MS); }

void set_test_time_limit(std::chrono::milliseconds limit) {
  if (!running) return;
  disarm();
  const auto effective = scaled(limit);
  prepare_message(running_name, effective);
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  arm(effective - spent);
}

}  // namespace vantory::testing

int main(int argc, char** argv) {
  // Quiet unless asked: a test that wants the log sets its own level.
  setenv("VANTORY_LOG", "off", /*overwrite=*/0);
  struct sigaction action {};
  action.sa_handler = vantory::testing::on_time_limit;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new vantory::testing::Watchdog);
  return RUN_ALL_TESTS();
}
