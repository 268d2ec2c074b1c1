// The text-or-list operators. Between lists they compare elements with
// partial_order; otherwise both sides are compared as texts.
#pragma once

#include "vantory/filter/operators/test_result.h"
#include "vantory/filter/value/value.h"

namespace vantory::filter::operators {

TestResult starts_with(const value::Value& item, const value::Value& operand);
TestResult ends_with(const value::Value& item, const value::Value& operand);
// A list item contains the operand when one of its elements equals the whole
// operand; a list operand is never searched as a sub-sequence.
TestResult contains(const value::Value& item, const value::Value& operand);

}  // namespace vantory::filter::operators
