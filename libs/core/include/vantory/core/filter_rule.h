// The filter rules of a discovery, over the fields of every source kind.
#pragma once

#include <vector>

#include "vantory/core/data_source_filter_field.h"
#include "vantory/filter/rule/filter_rule.h"
#include "vantory/filter/rule/limits.h"

namespace vantory::core {

// JSON {"predicate": ..., "action": ...}; the limits of filter::rule
// (max_rules, max_depth, max_children, apply_limits) apply to stored rules.
using FilterRule = filter::rule::FilterRule<DataSourceFilterField>;

}  // namespace vantory::core
