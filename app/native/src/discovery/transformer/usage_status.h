// Whether an account that shows a last use looks unused (its last use lies
// further back than the user's threshold) or rarely used (it was used on
// only a few distinct days), each with a confidence and its origins.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "discovery/transformer/account_value.h"
#include "discovery/transformer/context.h"
#include "vantory/core/account.h"
#include "vantory/util/json/write_text.h"

namespace vantory::app::discovery::transformer {

inline constexpr std::int64_t seconds_per_day = 86'400;
// The calendar of the unused duration: years of 365 days, months of 30.
inline constexpr std::int64_t days_per_year = 365;
inline constexpr std::int64_t days_per_month = 30;

// JSON {"years", "months", "days"}; months 0 to 12, days 0 to 29.
struct UnusedDuration {
  std::int64_t years = 0;
  std::int8_t months = 0;
  std::int8_t days = 0;
  static constexpr std::array json_keys{"years", "months", "days"};
  friend bool operator==(const UnusedDuration&, const UnusedDuration&) = default;
};

// JSON {"different_days"}.
struct RarelyUsedStatus {
  std::uint64_t different_days = 0;
  static constexpr std::array json_keys{"different_days"};
  friend bool operator==(const RarelyUsedStatus&, const RarelyUsedStatus&) = default;
};

// JSON {"rarely_used", "unused", "highest_confidence"}.
struct AccountUsageStatus {
  std::optional<ConfidentAccountValue<RarelyUsedStatus>> rarely_used;
  std::optional<ConfidentAccountValue<UnusedDuration>> unused;
  core::Confidence highest_confidence = 0;

  static constexpr std::array json_keys{"rarely_used", "unused", "highest_confidence"};

  // None for an account without usage. Days of use are distinct UTC
  // calendar days: several uses on one day count once, that day as sure as
  // its surest use.
  static std::optional<AccountUsageStatus> from_core(const Context& context, const core::Account& account);
};

// The duration of `elapsed_seconds` (≥ 0) in years, months and days.
UnusedDuration unused_duration(std::int64_t elapsed_seconds);

}  // namespace vantory::app::discovery::transformer
