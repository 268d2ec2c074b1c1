// The tests' client of the driver: how a driver ends with the test that
// started it.
#include <gtest/gtest.h>

#include <string>

#include "driver.h"

namespace vantory::app::testing {
namespace {

// A refusal repeats the command's name: a call whose answer line is far
// longer than a pipe holds, and costs the driver nothing to make.
Value call_with_a_long_answer() {
  Value input = Value::object();
  input.add("window", Value("main"));
  input.add("command", Value(std::string(std::size_t{4} << 20, 'x')));
  return input;
}

// A test that stops reading in the middle of an answer (a failed assertion,
// an early return) leaves its driver writing to a full pipe; ending the
// driver must not wait for a reader that is gone.
TEST(DriverClient, ADriverStillWritingAnAnswerNobodyReadsEndsWithItsTest) {
  {
    TempDir home;
    Driver driver(home.path());
    ASSERT_TRUE(driver.ready());
    driver.write_line(call_with_a_long_answer());
    EXPECT_EQ(driver.finish(), 0) << driver.stderr_text();
  }
  {
    TempDir home;
    Driver driver(home.path());
    ASSERT_TRUE(driver.ready());
    driver.write_line(call_with_a_long_answer());
    // The destructor ends it, and would report a bad end.
  }
}

TEST(DriverClient, ADriverThatEndedBadlyGivesItsStatusAndItsStandardError) {
  TempDir home;
  Driver driver(home.path(), {.args = {"--no-such-option"}});
  EXPECT_FALSE(driver.ready());
  EXPECT_EQ(driver.finish(), 2);
  EXPECT_NE(driver.stderr_text().find("usage:"), std::string::npos) << driver.stderr_text();
}

}  // namespace
}  // namespace vantory::app::testing
