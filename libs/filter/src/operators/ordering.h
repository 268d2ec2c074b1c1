// Ordering: where an item stands relative to an operand, or undetermined when
// the two cannot be compared.
#pragma once

#include <cstdint>

namespace vantory::filter::operators {

enum class Ordering : std::uint8_t { less, equal, greater, undetermined };

}  // namespace vantory::filter::operators
