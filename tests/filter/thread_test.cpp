// Collectors of several sources evaluate one shared rule list at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "test_support.h"
#include "vantory/filter/rule/rule_set.h"

namespace vantory::filter::rule {
namespace {

using operators::Operator;
using testing::Field;
using testing::Item;
using testing::Name;
using testing::Source;
using value::ValueOwned;
using P = Predicate<Field>;
using Rule = FilterRule<Field>;

// The expected answers are computed once on one thread and pinned. Four threads then evaluate the
// same const rules and items 500 times each, and every differing answer counts as a mismatch.
TEST(RuleSetThreads, SharedRulesEvaluateConcurrently) {
  const std::vector<Rule> rules{
      {P::condition({Source::visits, Name::url}, Operator::contains("login")), Action::ignore(3)},
      {P::any_of({P::condition({Source::visits, Name::tags}, Operator::starts_with(ValueOwned::List{"work"})),
                  P::condition({Source::mail, Name::date}, Operator::less_than("2024-01-01T00:00:00+01:00"))}),
       Action::keep(5)},
      {P::negation(P::condition({Source::mail, Name::user}, Operator::equals("x"))), Action::ignore(7)},
  };
  const std::vector<Item> items{
      {Source::visits, "https://a.example/login", testing::utc("2024-05-01T10:00:00Z"), {"home"}, {}},
      {Source::visits, "https://a.example/login", testing::utc("2024-05-01T10:00:00Z"), {"work"}, {}},
      {Source::mail, "INBOX", testing::utc("2023-05-01T10:00:00Z"), {}, "y"},
      {Source::mail, "INBOX", testing::utc("2023-05-01T10:00:00Z"), {}, "x"},
  };
  std::vector<bool> expected;
  for (const Item& item : items) expected.push_back(ignore_item(rules, item));
  // Item 1 hits ignore(3). Item 2's "work" tag adds keep(5), which wins. Item 3 has user "y", so
  // the negation gives ignore(7), which beats keep(5). Item 4 has user "x", so keep(5) from its
  // 2023 date wins.
  ASSERT_EQ(expected, (std::vector<bool>{true, false, true, false}));

  constexpr int threads = 4;
  constexpr int rounds = 500;
  std::atomic<int> mismatches = 0;
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        for (int r = 0; r < rounds; ++r) {
          for (std::size_t i = 0; i < items.size(); ++i) {
            // The counter is atomic because all threads increment it.
            if (ignore_item(rules, items[i]) != expected[i]) ++mismatches;
          }
        }
      });
    }
  }
  // The jthreads join as the vector leaves the block above, so every increment is done before this
  // check.
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace vantory::filter::rule
