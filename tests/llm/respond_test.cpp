/*
 * Tests respond(): it runs the given generator exactly once on a thread other than the caller's,
 * reports a failed generation and a cancelled job as errors of different types, and lets an
 * exception from the platform's generation reach the caller.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "vantory/llm/availability.h"
#include "vantory/llm/respond.h"
#include "vantory/runtime/join_error.h"
#include "vantory/util/json/mapping.h"

namespace vantory::llm {
namespace {

TEST(Respond, RunsTheGeneratorOnceOffTheCallingThread) {
  int calls = 0;
  std::thread::id job_thread;
  // Counts calls and records the thread, and joins both arguments with "|", so the reply also
  // shows that instructions come before input.
  const Generator echo = [&](std::string instructions, std::string input) -> Reply {
    ++calls;
    job_thread = std::this_thread::get_id();
    return instructions + "|" + input;
  };
  const auto reply = respond("rules", "mail text", echo);
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, "rules|mail text");
  EXPECT_EQ(calls, 1);
  EXPECT_NE(job_thread, std::this_thread::get_id());
}

TEST(Respond, TellsAFailedGenerationFromACancelledJob) {
  const auto failed = respond("i", "x", [](std::string, std::string) -> Reply { return Err{std::string("busy")}; });
  ASSERT_FALSE(failed);
  EXPECT_EQ(util::json::to_text(failed.error()).value(), R"({"type":"generation","details":"busy"})");

  // Throwing runtime::Cancelled stops the job itself, so respond reports a join error rather than
  // a generation error.
  const auto cancelled = respond("i", "x", [](std::string, std::string) -> Reply { throw runtime::Cancelled{}; });
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(util::json::to_text(cancelled.error()).value(), R"({"type":"join","details":"task was cancelled"})");
}

TEST(Respond, ABrokenInvariantReachesTheWaitingCaller) {
  // This platform has no model: reaching it is a programming error, not an
  // error value.
  EXPECT_EQ(availability(), Availability::device_not_eligible);
  EXPECT_EQ(util::json::to_text(availability()).value(), R"("device_not_eligible")");
  // Without a generator, respond uses the platform's generation. Its logic_error must come out of
  // respond on this thread; if respond returns instead, FAIL marks the test as failed.
  try {
    (void)respond("i", "x");
    FAIL() << "the platform's generation returned";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "LLM functionality is only available on macOS");
  }
}

}  // namespace
}  // namespace vantory::llm
