/*
 * Checks combine_confidences on 0–255 values: an empty list gives 0, zeros add nothing, and each
 * expected value is 255·(1 − ∏(1 − c/255)) rounded, e.g. 200 and 100 give 255 − 155·55/255 ≈ 221.6
 * → 222.
 */
#include "vantory/core/confidence.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantory::core {
namespace {

TEST(Confidence, CombinesAsIndependentEvidence) {
  struct Case {
    std::vector<Confidence> in;
    Confidence out;
  };
  const Case cases[] = {
      {{}, 0},    {{200, 100}, 222},  {{100, 100}, 161}, {{160, 160}, 220}, {{50, 50, 50}, 123},
      {{77}, 77}, {{1, 255, 3}, 255}, {{0, 0, 90}, 90},  {{0}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(combine_confidences(c.in), c.out);
}

}  // namespace
}  // namespace vantory::core
