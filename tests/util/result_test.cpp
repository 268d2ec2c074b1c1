/*
 * Exercises Result and TRY: helpers fail with Low while their callers return High, so TRY must
 * yield the value on success and return the first error converted. Further tests cover throwing
 * access, value_or, move-only values and map_error.
 */
#include "vantory/util/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vantory::util {
namespace {

struct Low {
  int code;
};
struct High {
  // This implicit conversion is what lets TRY turn a Low error into the caller's High, so code 1
  // becomes 10 and code 2 becomes 20.
  High(Low l) : code(l.code * 10) {}
  int code;
};

Result<int, Low> parse_digit(char c) {
  if (c < '0' || c > '9') return Err{Low{1}};
  return c - '0';
}

Result<int, High> sum_two(char a, char b) {
  int x = TRY(parse_digit(a));
  // With b = 'x' this returns Err High{10} at once, so the sum line is skipped.
  int y = TRY(parse_digit(b));
  return x + y;
}

Result<void, Low> check(bool good) {
  if (!good) return Err{Low{2}};
  return ok;
}

Result<std::string, High> chain(bool good) {
  TRY(check(good));
  return std::string("done");
}

TEST(Result, TryReturnsTheFirstErrorConvertedToTheCallersType) {
  EXPECT_EQ(sum_two('3', '4').value(), 7);
  auto r = sum_two('3', 'x');
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, 10);
  EXPECT_EQ(chain(true).value(), "done");
  EXPECT_EQ(chain(false).error().code, 20);
}

TEST(Result, WrongAccessIsAProgrammingError) {
  Result<int, Low> good = 1;
  Result<int, Low> bad = Err{Low{3}};
  EXPECT_THROW(good.error(), BadResultAccess);
  EXPECT_THROW(bad.value(), BadResultAccess);
  EXPECT_EQ(bad.value_or(9), 9);
  Result<void, Low> bad_void = Err{Low{4}};
  EXPECT_THROW(bad_void.value(), BadResultAccess);
}

TEST(Result, HoldsMoveOnlyValues) {
  auto make = []() -> Result<std::unique_ptr<int>, Low> { return std::make_unique<int>(5); };
  auto use = [&]() -> Result<int, Low> {
    auto p = TRY(make());
    return *p;
  };
  EXPECT_EQ(use().value(), 5);
  auto mapped = Result<int, Low>(Err{Low{7}}).map_error([](Low l) { return l.code + 1; });
  EXPECT_EQ(mapped.error(), 8);
}

}  // namespace
}  // namespace vantory::util
