#pragma once

#include <array>
#include <span>

#include "vantory/util/json/mapping.h"

namespace vantory::core::data_source::browser_history {

// What a rule may test on a visit, as read (before any cleaning).
enum class FilterField { date, url };

inline constexpr std::array<std::string_view, 2> filter_field_names{"date", "url"};
constexpr std::span<const std::string_view> json_variant_names(util::json::Tag<FilterField>) {
  return filter_field_names;
}

}  // namespace vantory::core::data_source::browser_history
