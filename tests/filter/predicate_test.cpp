/*
 * Tests of rule predicates and rule lists over the single visit item. They cover three-valued
 * evaluation of condition, all_of, any_of and negation trees, and the choice of a winning action
 * by priority. They also cover the depth and width a rule measures, and apply_limits, which drops
 * rules beyond a count, depth or width. The small builders give leaves whose outcome for visit is
 * fixed, so each table row reads as a formula.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "vantory/filter/rule/filter_rule.h"
#include "vantory/filter/rule/limits.h"
#include "vantory/filter/rule/rule_set.h"

namespace vantory::filter::rule {
namespace {

using operators::Operator;
using operators::TestResult;
using testing::Field;
using testing::Item;
using testing::Name;
using testing::Source;
using P = Predicate<Field>;
using Rule = FilterRule<Field>;

// One letter each keeps the rows of the tables below readable.
// NOLINTBEGIN(readability-identifier-naming)
constexpr auto T = TestResult::true_;
constexpr auto F = TestResult::false_;
constexpr auto U = TestResult::undetermined;
// NOLINTEND(readability-identifier-naming)

const Item visit{
    Source::visits, "https://a.example/login", testing::utc("2024-05-01T10:00:00Z"), {"work", "old"}, std::nullopt};

// A contains condition on the visits url. For visit, "login" makes it true and "logout" makes it
// false.
P url_contains(std::string text) {
  return P::condition({Source::visits, Name::url}, Operator::contains(std::move(text)));
}
// Leaves with a known outcome for `visit`.
P yes() { return url_contains("login"); }
P no() { return url_contains("logout"); }
// The visit has no user: no value, so undetermined.
P unknown() { return P::condition({Source::visits, Name::user}, Operator::equals("x")); }
// A field of the other source never has a value for a visit.
P mail_field() { return P::condition({Source::mail, Name::url}, Operator::contains("")); }

P all(std::vector<P> children) { return P::all_of(std::move(children)); }
P any(std::vector<P> children) { return P::any_of(std::move(children)); }
P neg(P child) { return P::negation(std::move(child)); }

// Wraps a true leaf in times negations, giving a depth of times + 1. So nested_not(4) has depth 5,
// the deepest the limits keep. Each pass moves the previous tree into the new node.
P nested_not(std::size_t times) {
  P p = yes();
  for (std::size_t i = 0; i < times; ++i) p = neg(std::move(p));
  return p;
}

// The rows show left-to-right short-circuiting. all_of stops at the first child that is not true,
// and any_of stops at the first child that is not false. That is why and(false, undetermined) is F
// but and(undetermined, false) is U. An empty all_of is T, an empty any_of is F, and negation
// leaves U as U.
TEST(Predicate, ThreeValuedShortCircuitLogic) {
  struct Case {
    std::string name;
    P predicate;
    TestResult expected;
  };
  const Case cases[] = {
      {"leaf true", yes(), T},
      {"leaf false", no(), F},
      {"absent value", unknown(), U},
      {"field of another source", mail_field(), U},
      {"empty and", all({}), T},
      {"empty or", any({}), F},
      {"not of empty and", neg(all({})), F},
      {"and(true, true)", all({yes(), yes()}), T},
      {"and(false, undetermined)", all({no(), unknown()}), F},
      {"and(undetermined, false)", all({unknown(), no()}), U},
      {"and(true, undetermined)", all({yes(), unknown()}), U},
      {"or(true, undetermined)", any({yes(), unknown()}), T},
      {"or(undetermined, true)", any({unknown(), yes()}), U},
      {"or(false, false)", any({no(), no()}), F},
      {"or(false, undetermined)", any({no(), unknown()}), U},
      {"not(true)", neg(yes()), F},
      {"not(false)", neg(no()), T},
      {"not(undetermined)", neg(unknown()), U},
      {"not(field of another source)", neg(mail_field()), U},
      {"not(and(undetermined, false))", neg(all({unknown(), no()})), U},
      {"or(not(or(undetermined)), true)", any({neg(any({unknown()})), yes()}), U},
      {"list field", P::condition({Source::visits, Name::tags}, Operator::contains("old")), T},
  };
  for (const Case& c : cases) EXPECT_EQ(c.predicate.test(visit), c.expected) << c.name;
}

// The highest-priority matching rule decides, and only a T outcome matches. The answer starts as
// keep(0) and is replaced only by a strictly higher priority. So a priority-0 rule changes
// nothing, and on a tie the earlier rule wins.
TEST(RuleSet, PriorityResolution) {
  struct Case {
    std::string name;
    std::vector<Rule> rules;
    bool ignored;
  };
  const Case cases[] = {
      {"no rules", {}, false},
      {"priority 0 never changes the outcome", {{yes(), Action::ignore(0)}}, false},
      {"priority 1 drops what it matches", {{yes(), Action::ignore(1)}}, true},
      {"a rule that does not match", {{no(), Action::ignore(1)}}, false},
      {"undetermined never matches", {{unknown(), Action::ignore(9)}}, false},
      {"not around another source's field", {{neg(mail_field()), Action::ignore(9)}}, false},
      {"empty and matches everything", {{all({}), Action::ignore(1)}}, true},
      {"tie: ignore first", {{yes(), Action::ignore(5)}, {yes(), Action::keep(5)}}, true},
      {"tie: keep first", {{yes(), Action::keep(5)}, {yes(), Action::ignore(5)}}, false},
      {"higher ignore later", {{yes(), Action::keep(3)}, {yes(), Action::ignore(7)}}, true},
      {"higher ignore earlier", {{yes(), Action::ignore(7)}, {yes(), Action::keep(3)}}, true},
      {"keep 255 beats all", {{yes(), Action::ignore(254)}, {yes(), Action::keep(255)}}, false},
      {"a non-matching higher rule", {{yes(), Action::ignore(2)}, {no(), Action::keep(9)}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(ignore_item(c.rules, visit), c.ignored) << c.name;

  const std::vector<Rule> rules{
      {yes(), Action::keep(3)}, {yes(), Action::ignore(3)}, {no(), Action::ignore(200)}, {yes(), Action::keep(4)}};
  // keep(3) and ignore(3) tie, so keep(3) holds. ignore(200) does not match, so the higher keep(4)
  // wins.
  EXPECT_EQ(winning_action(rules, visit), Action::keep(4));
  EXPECT_EQ(winning_action(std::vector<Rule>{}, visit), Action::keep(0));
}

// n copies of the true leaf, used to set the width of an and or an or.
std::vector<P> leaves(std::size_t n) { return std::vector<P>(n, yes()); }

// Depth counts the nodes on the longest path from the root to a leaf. Width is the most children
// any one node has. For all({any(31 leaves), neg(all({yes, yes}))}), the path all, neg, all, leaf
// gives depth 4, and the any gives width 31.
TEST(RuleSize, DepthAndWidth) {
  struct Case {
    std::string name;
    P predicate;
    RuleSize expected;
  };
  const Case cases[] = {
      {"a lone condition", yes(), {1, 0}},
      {"an empty and", all({}), {1, 0}},
      {"and of conditions", all({yes(), no(), yes()}), {2, 3}},
      {"not of an empty and", neg(all({})), {2, 1}},
      {"not four times", nested_not(4), {5, 1}},
      {"not five times", nested_not(5), {6, 1}},
      {"the widest node anywhere", all({any(leaves(31)), neg(all({yes(), yes()}))}), {4, 31}},
      {"the deepest branch anywhere", any({yes(), all({neg(yes())}), no()}), {4, 3}},
  };
  for (const Case& c : cases) {
    const RuleSize size = Rule{c.predicate, Action::ignore(1)}.get_size();
    EXPECT_EQ(size.depth, c.expected.depth) << c.name;
    EXPECT_EQ(size.width, c.expected.width) << c.name;
  }
}

TEST(RuleSize, DeepTreesNeedNoRecursion) {
  // Far deeper than a recursive walk could go on the stack; building and
  // dropping the tree must not recurse either.
  constexpr std::size_t depth = 300'000;
  const P deep = nested_not(depth);
  const RuleSize size = get_size(deep);
  // Each negation has one child, so width stays 1 while the depth is one more than the number of
  // negations.
  EXPECT_EQ(size.depth, depth + 1);
  EXPECT_EQ(size.width, 1u);
}

// The rows bracket the limits: depth up to 5, and no node anywhere with more than 30 children, for
// and as well as for or.
TEST(Limits, Boundaries) {
  struct Case {
    std::string name;
    P predicate;
    bool kept;
  };
  const Case cases[] = {
      {"depth 5", nested_not(4), true},
      {"depth 6", nested_not(5), false},
      {"or of 30", any(leaves(30)), true},
      {"or of 31", any(leaves(31)), false},
      {"and of 31", all(leaves(31)), false},
      {"or of 30 inside an and", all({any(leaves(30))}), true},
      {"or of 31 inside an and", all({any(leaves(31))}), false},
      {"depth 5 and width 30", all({any(leaves(30)), neg(neg(neg(yes())))}), true},
  };
  for (const Case& c : cases) {
    // Each call gets a single rule, so kept holds either one rule or none.
    const auto kept = apply_limits(std::vector<Rule>{{c.predicate, Action::ignore(1)}});
    EXPECT_EQ(kept.size(), c.kept ? 1u : 0u) << c.name;
  }
}

TEST(Limits, CutsFirstThenDrops) {
  // 120 rules, the first ten too deep: the cut to 100 comes first, so 90
  // remain although rules 101 to 120 were within the limits.
  std::vector<Rule> rules;
  // The counter doubles as the priority, so each kept rule's priority records its index in the
  // input.
  for (std::uint8_t i = 0; i < 120; ++i) {
    rules.push_back({i < 10 ? nested_not(5) : yes(), Action::ignore(i)});
  }
  const auto kept = apply_limits(rules);
  ASSERT_EQ(kept.size(), 90u);
  EXPECT_EQ(kept.front(), rules[10]);
  EXPECT_EQ(kept.back(), rules[99]);
  // The kept rules stay in input order: index i holds the rule with priority i + 10.
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].action.priority, i + 10);

  // Exactly 100 rules within the limits are all kept, so the cut only removes rules beyond the
  // first 100.
  EXPECT_EQ(apply_limits(std::vector<Rule>(100, Rule{yes(), Action::keep(1)})).size(), 100u);
  EXPECT_TRUE(apply_limits(std::vector<Rule>{}).empty());
}

}  // namespace
}  // namespace vantory::filter::rule
