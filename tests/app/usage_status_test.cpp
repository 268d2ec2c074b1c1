// Unused and rarely used accounts, at a fixed "now".
#include "discovery/transformer/usage_status.h"

#include <gtest/gtest.h>

#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "driver.h"

namespace vantory::app::discovery::transformer {
namespace {

using util::DateTime;

// Seconds in one day; offsets below are whole days back from now_seconds, with hours or single
// seconds added where a case needs to land just off a boundary.
constexpr std::int64_t day = 86'400;
// 2024-03-01T12:00:00Z.
constexpr std::int64_t now_seconds = 1'709'294'400;

// Dereferences the result of from_unix unchecked, so every instant built here must be one that
// from_unix accepts.
DateTime at(std::int64_t seconds, std::uint32_t nanos = 0) { return *DateTime::from_unix(seconds, nanos); }

core::AccountSliceMeta meta(std::string subject) {
  // An email inbox origin that differs from the others only by its subject, so that origins in the
  // JSON can be told apart by subject alone.
  return core::data_source::email_inbox::Meta{"imap.example", "me", "INBOX", std::move(subject), false};
}

// Over the run's origins `metas`, which outlive it.
Context context(std::uint16_t threshold_days, std::uint8_t max_days,
                std::span<const core::AccountSliceMeta> metas = {}) {
  // Only the two thresholds under test are set; every other preference keeps its default.
  preferences::Preferences p;
  p.unused_account_threshold_days = threshold_days;
  p.rarely_used_account_max_different_days = max_days;
  // The clock passed last always answers now_seconds, so every duration and day count below is
  // measured from that one fixed instant.
  return Context::make(nullptr, p, {}, metas, {}, [] { return at(now_seconds); });
}

core::Account used(std::vector<core::AccountUsage::Use> uses, core::AccountUsage::Use last) {
  core::Account a;
  // One email found in slice 0 with confidence 200, so the account has some content besides its
  // usage.
  a.emails.push_back({{"me@example.com", {0}}, 200});
  // The last use is passed separately from the list of uses, so a case can give a last use whose
  // confidence or origins differ from any entry in the list.
  a.usage = core::AccountUsage{std::move(last), std::move(uses)};
  return a;
}

// An account whose one use is its last.
core::Account last_used_at(DateTime instant) {
  // Slice 0 and confidence 150; the same use is both the whole list and the last one.
  const core::AccountUsage::Use use{instant, {0}, 150};
  return used({use}, use);
}

// Three outcomes are kept apart: no status at all, a status without an unused judgement ("null"),
// and the duration as "Ny Nm Nd".
std::string unused_value(const std::optional<AccountUsageStatus>& status) {
  if (!status) return "no status";
  if (!status->unused) return "null";
  const UnusedDuration& d = status->unused->value;
  return std::to_string(d.years) + "y " + std::to_string(d.months) + "m " + std::to_string(d.days) + "d";
}

// A last use exactly at the threshold is not unused; one second earlier is. With threshold 356, a
// use 356 days back gives "null", and 356 days plus one second back gives 0y 11m 26d.
TEST(UsageStatus, AnAccountIsUnusedWhenItsLastUseLiesStrictlyBeforeTheThreshold) {
  const struct {
    std::uint16_t threshold;
    DateTime last_use;
    std::string expected;
  } cases[] = {
      // The default threshold of 356 days.
      {356, at(now_seconds - 356 * day), "null"},
      {356, at(now_seconds - 356 * day - 1), "0y 11m 26d"},
      // Half a second before the cut-off: unused, the half second dropped.
      {356, at(now_seconds - 356 * day - 1, 500'000'000), "0y 11m 26d"},
      {0, at(now_seconds - 3 * 3600), "0y 0m 0d"},
      {0, at(now_seconds), "null"},
      {0, at(now_seconds + 60), "null"},  // a clock that ran ahead
      {30, at(now_seconds - 400 * day - 5 * 3600), "1y 1m 5d"},
      // Months run up to 12: 364 days are no year yet.
      {30, at(now_seconds - 364 * day), "0y 12m 4d"},
      {30, at(now_seconds - 365 * day), "1y 0m 0d"},
      {30, at(now_seconds - 729 * day), "1y 12m 4d"},
      {65535, at(now_seconds - 65535 * day - 1), "179y 6m 20d"},
  };
  // The rarely used maximum is fixed at 3 because only the unused judgement is read here.
  for (const auto& c : cases) {
    EXPECT_EQ(unused_value(AccountUsageStatus::from_core(context(c.threshold, 3), last_used_at(c.last_use))),
              c.expected)
        << c.threshold << " days, last use " << c.last_use.to_rfc3339_z();
  }
  // No usage, no status.
  core::Account without = last_used_at(at(0));
  // Dropping the usage makes from_core return no status at all, not a status with both judgements
  // null.
  without.usage.reset();
  EXPECT_FALSE(AccountUsageStatus::from_core(context(0, 3), without));
}

// A use at an instant, from one slice, with a given confidence.
core::AccountUsage::Use use(std::int64_t seconds, std::size_t slice, core::Confidence c) {
  return {at(seconds), {slice}, c};
}

// Same three outcomes as unused_value, reading the count of distinct days instead of a duration.
std::string rarely_used_days(const std::optional<AccountUsageStatus>& status) {
  if (!status) return "no status";
  if (!status->rarely_used) return "null";
  return std::to_string(status->rarely_used->value.different_days);
}

TEST(UsageStatus, RarelyUsedCountsDistinctUtcDaysOfUseUpToTheMaximum) {
  // Twelve hours before now_seconds, so "today" is midnight UTC and "today - 1" falls on the
  // previous UTC day.
  const std::int64_t today = now_seconds - 12 * 3600;  // 2024-03-01T00:00:00Z
  std::vector<core::AccountUsage::Use> ten_on_one_day;
  // Ten uses a minute apart, each from its own slice 0 to 9, all on one UTC day; they count as one
  // day.
  for (int i = 0; i < 10; ++i) ten_on_one_day.push_back(use(today + i * 60, static_cast<std::size_t>(i), 100));
  const std::vector<core::AccountUsage::Use> three_days{use(today, 0, 100), use(today - day, 1, 100),
                                                        use(today - 7 * day, 2, 100)};
  std::vector<core::AccountUsage::Use> four_days = three_days;
  // A fourth day, 30 days back, pushes the count past a maximum of 3 but not past 4.
  four_days.push_back(use(today - 30 * day, 3, 100));
  // One second apart, across midnight UTC.
  const std::vector<core::AccountUsage::Use> across_midnight{use(today - 1, 0, 100), use(today, 1, 100)};

  const struct {
    std::uint8_t max_days;
    std::vector<core::AccountUsage::Use> uses;
    std::string expected;
  } cases[] = {
      {3, ten_on_one_day, "1"},    {3, three_days, "3"},         {3, four_days, "null"},
      {4, four_days, "4"},         {1, across_midnight, "null"}, {2, across_midnight, "2"},
      {0, ten_on_one_day, "null"},  // 0: never rarely used
      {255, {}, "null"},            // no day of use at all
  };
  for (const auto& c : cases) {
    // used needs a last use even when the list is empty, so the empty case falls back to a use at
    // today.
    const auto last = c.uses.empty() ? use(today, 0, 100) : c.uses.back();
    // A threshold of 356 days keeps the unused judgement out of the way; only rarely_used is read.
    EXPECT_EQ(rarely_used_days(AccountUsageStatus::from_core(context(356, c.max_days), used(c.uses, last))), c.expected)
        << int(c.max_days) << " days at most, " << c.uses.size() << " uses";
  }
}

std::string dump(const std::optional<AccountUsageStatus>& status) {
  if (!status) return "no status";
  util::json::TextBuffer out;
  const auto w = util::json::write_text(out, *status);
  return w ? std::move(out).str() : w.error().message;
}

std::string meta_json(std::string_view subject) {
  return R"({"type":"email_inbox","meta":{"host":"imap.example","username":"me","mailbox":"INBOX","subject":")" +
         std::string(subject) + R"(","used_llm":false}})";
}

TEST(UsageStatus, EachJudgementCarriesItsConfidenceAndOrigins) {
  const std::vector<core::AccountSliceMeta> metas{meta("s0"), meta("s1"), meta("s2"), meta("s3"), meta("s4")};
  const std::int64_t long_ago = now_seconds - 400 * day;

  // Three days with confidences 200, 120 and 255: the weakest day decides,
  // every day's origins count; a day is as sure as its surest use.
  const core::AccountUsage::Use last{at(long_ago), {0}, 180};
  const std::vector<core::AccountUsage::Use> uses{{at(long_ago), {0}, 200},
                                                  {at(long_ago - day), {1}, 120},
                                                  {at(long_ago - day + 60), {4}, 90},
                                                  {at(long_ago - 2 * day), {2, 3}, 255}};
  EXPECT_EQ(dump(AccountUsageStatus::from_core(context(356, 3, metas), used(uses, last))),
            R"({"rarely_used":{"confidence":120,"sources":[)" + meta_json("s2") + "," + meta_json("s3") + "," +
                meta_json("s0") + "," + meta_json("s1") + "," + meta_json("s4") +
                R"(],"value":{"different_days":3}},"unused":{"confidence":180,"sources":[)" + meta_json("s0") +
                R"(],"value":{"years":1,"months":1,"days":5}},"highest_confidence":180})");

  // Neither judgement holds: a status all the same.
  const core::AccountUsage::Use recent{at(now_seconds - day), {0}, 90};
  EXPECT_EQ(dump(AccountUsageStatus::from_core(context(356, 0, metas), used({recent}, recent))),
            R"({"rarely_used":null,"unused":null,"highest_confidence":0})");

  // Rarely used with the greater confidence.
  EXPECT_EQ(AccountUsageStatus::from_core(context(0, 3, metas), used({recent}, {recent.instant, {0}, 60}))
                ->highest_confidence,
            90);
}

}  // namespace
}  // namespace vantory::app::discovery::transformer
