#pragma once

#include <array>
#include <optional>
#include <span>

#include "vantory/browser_history/history.h"
#include "vantory/filter/value/value.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core::data_source::browser_history {

// What a rule may test on a visit, as read (before any cleaning).
enum class FilterField { date, url };

inline constexpr std::array<std::string_view, 2> filter_field_names{"date", "url"};
constexpr std::span<const std::string_view> json_variant_names(util::json::Tag<FilterField>) {
  return filter_field_names;
}

// `date`: the visit time; `url`: the whole address as the parser writes it.
std::optional<filter::value::Value> get_value(FilterField field,
                                              const ::vantory::browser_history::HistoryEntry& entry);

}  // namespace vantory::core::data_source::browser_history
