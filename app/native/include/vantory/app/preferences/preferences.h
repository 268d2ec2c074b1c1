// The user's five preferences, their defaults and the system locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "vantory/util/json/mapping.h"

namespace vantory::app::preferences {

// Every value of a field's type is accepted; the page offers narrower
// ranges. The locale is free text (consumers fall back to English).
struct Preferences {
  std::uint8_t minimum_confidence = 100;
  std::uint16_t unused_account_threshold_days = 356;        // not 365
  std::uint8_t rarely_used_account_max_different_days = 3;  // 0: never marked rarely used
  std::string locale = "en";
  bool advanced_mode = false;

  static constexpr std::string_view json_name = "Preferences";
  static constexpr auto json_fields() {
    using util::json::field;
    return std::tuple{field("minimumConfidence", &Preferences::minimum_confidence),
                      field("unusedAccountThresholdDays", &Preferences::unused_account_threshold_days),
                      field("rarelyUsedAccountMaxDifferentDays", &Preferences::rarely_used_account_max_different_days),
                      field("locale", &Preferences::locale), field("advancedMode", &Preferences::advanced_mode)};
  }

  friend bool operator==(const Preferences&, const Preferences&) = default;
};

// The first language tag of LANGUAGE (each entry of its list), LC_ALL,
// LC_MESSAGES, LANG, in that order: a value's text before any "." or "@",
// with "_" as "-" ("de_AT.UTF-8" is "de-AT"). "en" when none is set.
std::string system_locale();

// The defaults, with the system locale.
Preferences default_preferences();

}  // namespace vantory::app::preferences
