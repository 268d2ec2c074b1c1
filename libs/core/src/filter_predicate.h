// The compiled filter rules of one run.
#pragma once

#include <memory>
#include <vector>

#include "vantory/core/data_source_filter_field.h"
#include "vantory/core/filter_rule.h"
#include "vantory/filter/rule/rule_set.h"

namespace vantory::core {

// The rules of one run, shared by every collector; immutable, so any number
// of threads may ask at once.
class FilterPredicate {
 public:
  explicit FilterPredicate(std::vector<FilterRule> rules)
      : rules_(std::make_shared<const std::vector<FilterRule>>(std::move(rules))) {}

  bool ignore_item(const DataSourceFilterItem& item) const { return filter::rule::ignore_item(*rules_, item); }

 private:
  std::shared_ptr<const std::vector<FilterRule>> rules_;
};

}  // namespace vantory::core
