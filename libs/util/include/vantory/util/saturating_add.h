// Addition that stops at the largest value of its type instead of wrapping
// round: a total or a score must never come out smaller than one of its
// parts.
#pragma once

#include <concepts>
#include <limits>

namespace vantory::util {

template <std::unsigned_integral T>
constexpr T saturating_add(T a, T b) noexcept {
  // Narrower types add as int: the cast wraps the sum as T would.
  const T sum = static_cast<T>(a + b);
  return sum < a ? std::numeric_limits<T>::max() : sum;
}

}  // namespace vantory::util
