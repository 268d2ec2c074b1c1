// The limits on stored rules: how many, how deep, how wide. The readers do
// not apply them; the callers do, after reading.
#pragma once

#include <cstddef>
#include <vector>

#include "vantory/filter/rule/filter_rule.h"

namespace vantory::filter::rule {

inline constexpr std::size_t max_rules = 100;
inline constexpr std::size_t max_depth = 5;
inline constexpr std::size_t max_children = 30;

constexpr bool within_limits(const RuleSize& size) noexcept {
  return size.depth <= max_depth && size.width <= max_children;
}

// First keeps the first max_rules rules, then drops, without a word and
// keeping the order, every rule beyond the depth or width limit. So fewer
// than max_rules may remain although later rules were within the limits.
template <class F>
std::vector<FilterRule<F>> apply_limits(std::vector<FilterRule<F>> rules) {
  if (rules.size() > max_rules) rules.resize(max_rules);
  std::erase_if(rules, [](const FilterRule<F>& r) { return !within_limits(r.get_size()); });
  return rules;
}

}  // namespace vantory::filter::rule
