/*
 * Combines independent confidences as a noisy-OR on the 0-255 scale; an empty list gives 0.
 */
#include "vantory/core/confidence.h"

#include <algorithm>
#include <cmath>

namespace vantory::core {

Confidence combine_confidences(std::span<const Confidence> confidences) {
  if (confidences.empty()) return 0;
  double product = 1.0;
  for (const Confidence c : confidences) product *= 1.0 - static_cast<double>(c) / 255.0;
  // Two confidences of 128: the product is (127/255)² ≈ 0.248, so 255 × 0.752 ≈ 191.75, which
  // rounds to 192.
  const double combined = std::round(255.0 * (1.0 - product));
  return static_cast<Confidence>(std::clamp(combined, 0.0, 255.0));
}

}  // namespace vantory::core
