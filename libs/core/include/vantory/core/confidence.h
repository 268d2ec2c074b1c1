#pragma once

#include <cstdint>
#include <span>

namespace vantory::core {

// 0 (none at all) to 255 (certain).
using Confidence = std::uint8_t;

inline constexpr Confidence certain = 255;

template <class T>
struct ConfidentValue {
  T value;
  Confidence confidence = 0;
  friend bool operator==(const ConfidentValue&, const ConfidentValue&) = default;
};

// Several confidences of one value: 255 × (1 − Π(1 − cᵢ/255)) in double
// precision, the product taken in the order given, rounded half away from
// zero and clamped to 0..255. No confidences give 0.
Confidence combine_confidences(std::span<const Confidence> confidences);

}  // namespace vantory::core
