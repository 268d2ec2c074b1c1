// The order of an item value relative to an operand. Not symmetric: the
// operand is converted into the item's kind.
#pragma once

#include "operators/ordering.h"
#include "vantory/filter/value/value.h"

namespace vantory::filter::operators {

// Greater means the item is greater than the operand.
Ordering partial_order(const value::Value& item, const value::Value& operand);

}  // namespace vantory::filter::operators
