// TestResult: the three-valued outcome of testing an item. Undetermined
// arises where a comparison cannot be made and never counts as a match.
#pragma once

#include <cstdint>

namespace vantory::filter::operators {

enum class TestResult : std::uint8_t { false_, true_, undetermined };

constexpr TestResult test_result(bool b) noexcept { return b ? TestResult::true_ : TestResult::false_; }

// Swaps true and false; undetermined stays.
constexpr TestResult negate(TestResult r) noexcept {
  switch (r) {
    case TestResult::false_: return TestResult::true_;
    case TestResult::true_: return TestResult::false_;
    case TestResult::undetermined: return TestResult::undetermined;
  }
  return TestResult::undetermined;
}

}  // namespace vantory::filter::operators
