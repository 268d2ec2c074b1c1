/*
 * Tests the log: parse_level reads whole level names, ignoring case, and each of error, warning,
 * info and debug writes one "vantory: level: " line to the output that CapturedLog captures, only
 * at or below its threshold.
 */
#include "vantory/util/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "captured_log.h"

namespace vantory::util::log {
namespace {

using ::vantory::testing::CapturedLog;

TEST(Log, ReadsTheLevelNames) {
  const struct {
    std::string text;
    std::optional<Level> level;
  } cases[] = {
      {"off", Level::off},     {"error", Level::error}, {"WARNING", Level::warning}, {"Info", Level::info},
      {"debug", Level::debug}, {"warn", std::nullopt},  {"", std::nullopt},          {"debug ", std::nullopt},
  };
  // Names must match whole, so "warn" and a trailing space are refused.
  for (const auto& c : cases) EXPECT_EQ(parse_level(c.text), c.level) << c.text;
}

TEST(Log, WritesOneLineAtOrBelowTheThreshold) {
  CapturedLog log(Level::info);
  error("disk gone");
  warning("slow");
  info("two\nlines\r\x1b[31m");
  debug("not written");
  // \n and \r each become a space, and so does 0x1b, which keeps each message on one line:
  // "lines\r\x1b[31m" turns into "lines  [31m".
  EXPECT_EQ(log.text(),
            "vantory: error: disk gone\n"
            "vantory: warning: slow\n"
            "vantory: info: two lines  [31m\n");
  EXPECT_TRUE(enabled(Level::info));
  EXPECT_FALSE(enabled(Level::debug));
  // off is never enabled, even under the info threshold.
  EXPECT_FALSE(enabled(Level::off));
}

TEST(Log, OffWritesNothing) {
  CapturedLog log(Level::off);
  error("never");
  EXPECT_EQ(log.text(), "");
}

}  // namespace
}  // namespace vantory::util::log
