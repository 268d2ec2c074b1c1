#include "vantory/core/slice_list.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace vantory::core {
namespace {

std::vector<SliceIndex> from(std::size_t first, std::size_t count) {
  std::vector<SliceIndex> v(count);
  std::iota(v.begin(), v.end(), first);
  return v;
}

// Across the change from one index in place to the heap and every growth
// after it, a list holds what a vector would, however it was made, copied,
// moved or swapped.
TEST(SliceList, HoldsWhatAVectorHoldsAcrossEveryGrowth) {
  for (const std::size_t count : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 9u, 100u}) {
    SCOPED_TRACE(count);
    const std::vector<SliceIndex> expected = from(7, count);
    SliceList pushed;
    for (const SliceIndex i : expected) pushed.push_back(i);
    EXPECT_EQ(pushed, expected);
    EXPECT_EQ(pushed.size(), count);
    EXPECT_EQ(pushed.empty(), count == 0);
    EXPECT_EQ(SliceList(expected), expected);

    // A list made from a vector grows on from there.
    SliceList made(expected);
    made.push_back(1);
    std::vector<SliceIndex> longer = expected;
    longer.push_back(1);
    EXPECT_EQ(made, longer);

    const SliceList copy = pushed;
    SliceList moved = std::move(pushed);
    EXPECT_EQ(copy, expected);
    EXPECT_EQ(moved, expected);
    EXPECT_TRUE(pushed.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty

    SliceList other{3};
    other.swap(moved);
    EXPECT_EQ(other, expected);
    EXPECT_EQ(moved, (std::vector<SliceIndex>{3}));
    moved = other;
    EXPECT_EQ(moved, expected);
    EXPECT_EQ(other, expected);
  }
}

}  // namespace
}  // namespace vantory::core
