/*
 * Works out an account's usage status from its recorded uses. It is unused when its last use lies
 * before now minus the unused threshold; the elapsed time is then given in 365-day years, 30-day
 * months and days. It is rarely used when its uses fall on between one and the configured maximum
 * of distinct UTC days. Each status carries the confidence and merged origins of the uses behind
 * it, and from_core keeps the higher of the two confidences.
 */
#include "discovery/transformer/usage_status.h"

#include <algorithm>
#include <map>
#include <vector>

#include "vantory/app/error.h"

namespace vantory::app::discovery::transformer {

namespace {

// Rounds toward negative infinity, so an instant before the epoch falls on the preceding day: -1 /
// 86400 gives -1, not 0. b must not be zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Whole seconds from `from` to `to` (to > from), the fraction dropped.
std::int64_t whole_seconds_between(const util::DateTime& from, const util::DateTime& to) {
  std::int64_t seconds = to.unix_seconds() - from.unix_seconds();
  // A second is borrowed when the fraction of `to` is smaller: from 10.9 s to 12.1 s gives 2 - 1 =
  // 1 whole second.
  if (to.nanos() < from.nanos()) --seconds;
  return seconds;
}

std::optional<ConfidentAccountValue<UnusedDuration>> unused_status(const Context& context,
                                                                   const core::AccountUsage& usage) {
  const util::DateTime now = context.now();
  // Thresholds are at most 65,535 days, far inside the representable range.
  const auto cutoff =
      util::DateTime::from_unix(now.unix_seconds() - context.unused_account_threshold.count(), now.nanos());
  // Only a last use strictly before the cutoff counts, so a use exactly at the cutoff is not
  // unused; a cutoff that cannot be built gives no status.
  if (!cutoff || !(usage.last_use.instant < *cutoff)) return std::nullopt;
  const std::int64_t elapsed = whole_seconds_between(usage.last_use.instant, context.now());
  return ConfidentAccountValue<UnusedDuration>{usage.last_use.confidence, Origins::of(context, usage.last_use.slices),
                                               unused_duration(elapsed)};
}

std::optional<ConfidentAccountValue<RarelyUsedStatus>> rarely_used_status(const Context& context,
                                                                          const core::AccountUsage& usage) {
  const std::uint64_t max_days = context.rarely_used_account_max_different_days;
  // A maximum of zero turns the rarely-used check off.
  if (max_days == 0) return std::nullopt;

  struct Day {
    std::vector<const core::AccountUsage::Use*> uses;
    core::Confidence confidence = 0;
  };
  // The map keeps days ordered by number, so iteration runs in calendar order.
  std::map<std::int64_t, Day> days;  // by UTC day number
  for (const core::AccountUsage::Use& use : usage.uses) {
    // 90,000 s lies on day 1 and -1 s on day -1; the stored pointers stay valid because usage.uses
    // is not changed here.
    Day& day = days[floor_div(use.instant.unix_seconds(), seconds_per_day)];
    day.uses.push_back(&use);
    day.confidence = std::max(day.confidence, use.confidence);
  }
  const std::uint64_t n = days.size();
  // No uses, or more distinct days than allowed, means not rarely used: with a maximum of 3, uses
  // on 4 days give none.
  if (n < 1 || n > max_days) return std::nullopt;

  // Surest day first; the outcome does not depend on the order, the order of
  // the origins does, so it is fixed.
  std::vector<const Day*> ordered;
  for (auto& [number, day] : days) {
    std::sort(day.uses.begin(), day.uses.end(), [](const auto* a, const auto* b) { return a->instant < b->instant; });
    ordered.push_back(&day);
  }
  // The stable sort keeps days of equal confidence in calendar order.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Day* a, const Day* b) { return a->confidence > b->confidence; });

  std::optional<ConfidentAccountValue<RarelyUsedStatus>> folded;
  for (const Day* day : ordered) {
    Origins sources;
    for (const core::AccountUsage::Use* use : day->uses) sources.merge(Origins::of(context, use->slices));
    ConfidentAccountValue<RarelyUsedStatus> value{day->confidence, std::move(sources), RarelyUsedStatus{n}};
    // The first day seeds the result, and each later day is folded into it with zip.
    folded = folded ? std::move(*folded).zip(value) : std::move(value);
  }
  // Cannot trigger while n is at least 1, since then `ordered` holds one entry per day.
  if (!folded) throw BrokenInvariant("Expected at least one sorted date");
  return folded;
}

}  // namespace

// 400 days give total_days 400 and rest 35, so 1 year, 1 month and 5 days; months reach 12 at
// most, since rest is at most 364.
UnusedDuration unused_duration(std::int64_t elapsed_seconds) {
  const std::int64_t total_days = elapsed_seconds / seconds_per_day;
  const std::int64_t rest = total_days % days_per_year;
  return {elapsed_seconds / (seconds_per_day * days_per_year), static_cast<std::int8_t>(rest / days_per_month),
          static_cast<std::int8_t>(rest % days_per_month)};
}

std::optional<AccountUsageStatus> AccountUsageStatus::from_core(const Context& context, const core::Account& account) {
  if (!account.usage) return std::nullopt;
  AccountUsageStatus status;
  status.unused = unused_status(context, *account.usage);
  status.rarely_used = rarely_used_status(context, *account.usage);
  // highest_confidence stays 0 when neither status applies.
  if (status.unused) status.highest_confidence = status.unused->confidence;
  if (status.rarely_used)
    status.highest_confidence = std::max(status.highest_confidence, status.rarely_used->confidence);
  return status;
}

}  // namespace vantory::app::discovery::transformer
