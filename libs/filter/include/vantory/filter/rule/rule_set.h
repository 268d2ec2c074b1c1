// Evaluation of a rule list against one item: which action wins.
#pragma once

#include <vector>

#include "vantory/filter/rule/action.h"
#include "vantory/filter/rule/field.h"
#include "vantory/filter/rule/filter_rule.h"

namespace vantory::filter::rule {

// Starts from keep at priority 0; every rule is tested, in order, and a rule
// whose predicate is true wins when its priority is strictly greater than
// the winner's so far. Ties go to the earlier rule, and priority 0 never
// changes the outcome. Pure: safe from many threads at once.
template <Field F>
Action winning_action(const std::vector<FilterRule<F>>& rules, const ItemOf<F>& item) {
  Action winner = Action::keep(0);
  for (const FilterRule<F>& rule : rules) {
    if (rule.predicate.test(item) == operators::TestResult::true_ && rule.action.priority > winner.priority) {
      winner = rule.action;
    }
  }
  return winner;
}

// True when the winning action drops the item; no rules drop nothing.
template <Field F>
bool ignore_item(const std::vector<FilterRule<F>>& rules, const ItemOf<F>& item) {
  return winning_action(rules, item).kind == ActionKind::ignore;
}

}  // namespace vantory::filter::rule
