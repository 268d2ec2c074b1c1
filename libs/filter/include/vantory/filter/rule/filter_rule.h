// FilterRule<F>: a predicate and the action taken when it matches; JSON
// {"predicate": ..., "action": ...} (also read from [predicate, action]).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "vantory/filter/rule/action.h"
#include "vantory/filter/rule/predicate.h"
#include "vantory/util/json/mapping.h"

namespace vantory::filter::rule {

// The nesting depth of a predicate (a lone condition is 1) and the largest
// number of children of one node (a `not` counts 1, a condition 0).
struct RuleSize {
  std::size_t depth = 0;
  std::size_t width = 0;
  friend bool operator==(const RuleSize&, const RuleSize&) = default;
};

// Walks the tree with a stack of its own: a predicate of any depth is
// measured without recursion.
template <class F>
RuleSize get_size(const Predicate<F>& root) {
  RuleSize size;
  std::vector<std::pair<const Predicate<F>*, std::size_t>> stack{{&root, 1}};
  while (!stack.empty()) {
    const auto [p, depth] = stack.back();
    stack.pop_back();
    size.depth = std::max(size.depth, depth);
    const std::vector<Predicate<F>>* children = nullptr;
    if (const auto* a = std::get_if<And<F>>(&p->variant())) children = &a->children;
    if (const auto* o = std::get_if<Or<F>>(&p->variant())) children = &o->children;
    if (children) {
      size.width = std::max(size.width, children->size());
      for (const Predicate<F>& child : *children) stack.emplace_back(&child, depth + 1);
    } else if (const auto* n = std::get_if<Not<F>>(&p->variant())) {
      size.width = std::max<std::size_t>(size.width, 1);
      stack.emplace_back(&*n->child, depth + 1);
    }
  }
  return size;
}

template <class F>
struct FilterRule {
  Predicate<F> predicate;
  Action action;

  RuleSize get_size() const { return rule::get_size(predicate); }

  static constexpr std::string_view json_name = "FilterRule";
  static constexpr auto json_fields() {
    return std::tuple{util::json::field("predicate", &FilterRule::predicate),
                      util::json::field("action", &FilterRule::action)};
  }

  friend bool operator==(const FilterRule&, const FilterRule&) = default;
};

}  // namespace vantory::filter::rule
