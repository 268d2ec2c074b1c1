/*
 * Checks that saturating_add clamps at the maximum of its operand type instead of wrapping, for
 * bytes (which promote to int), for 64-bit totals and, at compile time, for 16-bit values.
 */
#include "vantory/util/saturating_add.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vantory::util {
namespace {

TEST(SaturatingAdd, StopsAtTheLargestValueOfItsOwnType) {
  constexpr auto u8_max = std::numeric_limits<std::uint8_t>::max();
  constexpr auto u64_max = std::numeric_limits<std::uint64_t>::max();
  // A byte adds as an int: a sum above 255 must not wrap to a small score.
  const struct {
    std::uint8_t a, b, sum;
  } bytes[] = {{0, 0, 0}, {100, 55, 155}, {200, 55, 255}, {200, 56, 255}, {u8_max, u8_max, u8_max}, {1, 254, 255}};
  for (const auto& c : bytes) EXPECT_EQ(saturating_add(c.a, c.b), c.sum) << int{c.a} << " + " << int{c.b};

  const struct {
    std::uint64_t a, b, sum;
  } totals[] = {
      {0, 0, 0}, {1, 2, 3}, {u64_max - 1, 1, u64_max}, {u64_max - 1, 2, u64_max}, {u64_max, u64_max, u64_max}};
  for (const auto& c : totals) EXPECT_EQ(saturating_add(c.a, c.b), c.sum) << c.a << " + " << c.b;

  // Because this sits in a static_assert, saturating_add must also be constexpr, and 65535 + 1
  // stays 65535.
  static_assert(saturating_add(std::uint16_t{65535}, std::uint16_t{1}) == 65535);
}

}  // namespace
}  // namespace vantory::util
