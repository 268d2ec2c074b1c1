/*
 * Checks the account aggregation stages: grouping slices by service, clustering them by shared
 * e-mail or user name, combining the confidences of repeated values, and weighing last-use records
 * and visits into an account's usage. The helpers place test slices at chosen indices in one
 * SliceStore, with filler slices in the gaps, so every assertion can name slices by index. The
 * stages run as a chain over the same store: the partition stage's output feeds the identity
 * clustering stage, whose output feeds the accounts stage. extract_account_usage and
 * aggregate_confidences are also called directly, through wrappers that place their lists first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "pipeline/aggregate_accounts_stage.h"
#include "pipeline/aggregate_service_cluster_stage.h"

namespace vantory::core::pipeline {
namespace {

// Builds an instant from Unix seconds and nanoseconds; value() assumes the pair is in range.
util::DateTime at(std::int64_t seconds, std::uint32_t nanos = 0) {
  return util::DateTime::from_unix(seconds, nanos).value();
}

// Metadata of a KeePassXC export at a fixed path, naming the given service; the last field is left
// empty.
AccountSliceMeta meta(std::string service) {
  return data_source::password_manager::Meta{
      {password_manager::ExportFormat::keepass_xc, "/e.csv"}, std::move(service), std::nullopt};
}

// A slice with the index it has in its run.
struct ClusterSlice {
  AccountSlice slice;
  std::size_t index = 0;
};

// The slices at their own indices in one store, as a run keeps them; the
// places in between hold slices that no case looks at.
struct Placed {
  SliceStore store;
  std::vector<SliceIndices> lists;  // the indices of each list given
};

// Builds one store from all lists at once: each slice lands at its own index, the vector growing
// as needed, and each list keeps its indices in the given order. Lists {{slice at 2}, {slice at
// 0}} give the store [slice 0, filler, slice 2] and index lists {2} and {0}. Two slices at one
// index, even from different lists, throw logic_error.
Placed place(std::vector<std::vector<ClusterSlice>> lists) {
  std::vector<std::optional<AccountSlice>> at;
  Placed out;
  for (auto& list : lists) {
    SliceIndices& indices = out.lists.emplace_back();
    for (ClusterSlice& s : list) {
      // resize fills the new places with empty optionals, which mark gaps until a slice claims
      // them.
      if (at.size() <= s.index) at.resize(s.index + 1);
      if (at[s.index]) throw std::logic_error("two slices at one index");
      at[s.index] = std::move(s.slice);
      indices.push_back(s.index);
    }
  }
  std::vector<AccountSlice> slices;
  // Each gap becomes a filler slice of service "filler" with no identity and no use.
  for (auto& s : at) {
    slices.push_back(
        s ? std::move(*s)
          : AccountSlice{std::nullopt, std::nullopt, ServiceHint::name("filler"), meta("filler"), std::nullopt});
  }
  out.store = SliceStore(std::move(slices));
  return out;
}

// Places the cluster's slices as list 0 and the visit slices as list 1 in one store; cluster_count
// is the number of accounts among which the visits are shared.
std::optional<AccountUsage> extract_account_usage(std::vector<ClusterSlice> cluster, std::vector<ClusterSlice> last_use,
                                                  std::size_t cluster_count) {
  const Placed placed = place({std::move(cluster), std::move(last_use)});
  return pipeline::extract_account_usage(placed.store, placed.lists[0], placed.lists[1], cluster_count);
}

// Places one list and aggregates the identity values of its slices.
IdentityValues aggregate_confidences(std::vector<ClusterSlice> slices) {
  const Placed placed = place({std::move(slices)});
  return pipeline::aggregate_confidences(placed.store, placed.lists[0]);
}

// A slice of service S carrying the given e-mail and user name, each with confidence c; an absent
// value stays unset.
ClusterSlice identity(std::size_t index, std::optional<std::string> email, std::optional<std::string> user,
                      Confidence c = 255) {
  AccountSlice s{std::nullopt, std::nullopt, ServiceHint::name("S"), meta("S"), std::nullopt};
  if (email) s.email = ConfidentValue<std::string>{*email, c};
  if (user) s.username = ConfidentValue<std::string>{*user, c};
  return ClusterSlice{std::move(s), index};
}

ClusterSlice with_use(ClusterSlice s, util::DateTime when, Confidence c) {
  s.slice.last_use = ConfidentValue<util::DateTime>{when, c};
  return s;
}

// A slice as a history visit gives it: a domain hint for s.com with subdomains, a last use, and no
// e-mail or user name.
ClusterSlice visit(std::size_t index, util::DateTime when, Confidence c) {
  AccountSlice s{std::nullopt, std::nullopt, ServiceHint::domain({"s.com", true}), meta("S"),
                 ConfidentValue<util::DateTime>{when, c}};
  return ClusterSlice{std::move(s), index};
}

// One reporter for every stage call; static, so the reference each run takes stays valid.
const ProgressReporter& quiet() {
  static const ProgressReporter reporter(ProgressSender{}, TaskType::aggregate_accounts, 0);
  return reporter;
}

// The clusters' indices, with the clusters sorted so the comparison ignores the order the stage
// emits them in; indices inside a cluster keep their order.
std::vector<std::vector<std::size_t>> cluster_indices(const IdentityCluster& c) {
  std::vector<std::vector<std::size_t>> out;
  for (const auto& cluster : c.clusters) {
    std::vector<std::size_t> indices;
    for (const auto& s : cluster) indices.push_back(s);
    out.push_back(indices);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Partitions all placed slices under service S, then clusters them by identity.
IdentityCluster cluster(std::vector<ClusterSlice> slices) {
  Placed placed = place({std::move(slices)});
  AggregatePartitionServiceClusterStage partition(placed.store);
  AggregateIdentityClusterStage identities(placed.store);
  return identities.run(partition.run({Service{ServiceHint::name("S")}, std::move(placed.lists[0])}, quiet()), quiet());
}

TEST(Aggregate, ClustersByExactTextTransitively) {
  // 0 and 1 share a user name, 1 and 2 an e-mail: one account, whatever the confidences.
  EXPECT_EQ(cluster_indices(cluster({identity(0, "e1", "u1", 0), identity(1, "e2", "u1", 0), identity(2, "e2", {})})),
            (std::vector<std::vector<std::size_t>>{{0, 1, 2}}));
  // Letter case matters; an e-mail never joins a user name.
  EXPECT_EQ(
      cluster_indices(cluster({identity(0, "A@x.org", {}), identity(1, "a@x.org", {}), identity(2, {}, "a@x.org")})),
      (std::vector<std::vector<std::size_t>>{{0}, {1}, {2}}));
}

// Two hundred thousand slices joined only through one user name must still end in a single cluster
// holding every slice.
TEST(Aggregate, LongChainsNeedNoDeepRecursion) {
  // Each slice brings a new e-mail and shares one user name: a long parent chain.
  std::vector<ClusterSlice> slices;
  for (std::size_t i = 0; i < 200'000; ++i) slices.push_back(identity(i, "e" + std::to_string(i), "same"));
  const IdentityCluster c = cluster(std::move(slices));
  ASSERT_EQ(c.clusters.size(), 1u);
  EXPECT_EQ(c.clusters[0].size(), 200'000u);
}

// e2 comes from slices 0 (200) and 2 (100), u1 from slices 0 (200) and 1 (100); both pairs combine
// to 222, and e1 sorts before e2.
TEST(Aggregate, AccountValuesAreInByteOrderWithCombinedConfidences) {
  const IdentityValues v =
      aggregate_confidences({identity(0, "e2", "u1", 200), identity(1, "e1", "u1", 100), identity(2, "e2", {}, 100)});
  ASSERT_EQ(v.emails.size(), 2u);
  EXPECT_EQ(v.emails[0].value.value, "e1");
  EXPECT_EQ(v.emails[0].value.slices, (std::vector<SliceIndex>{1}));
  EXPECT_EQ(v.emails[1].value.value, "e2");
  EXPECT_EQ(v.emails[1].value.slices, (std::vector<SliceIndex>{0, 2}));
  EXPECT_EQ(v.emails[1].confidence, 222);  // 200 and 100
  ASSERT_EQ(v.usernames.size(), 1u);
  EXPECT_EQ(v.usernames[0].confidence, 222);
}

// Three identity-free slices give no account; slice 1, stripped of its use, is listed first, then
// the slices with uses, 0 and 2, in index order, slice 2 although its use has confidence 0.
TEST(Aggregate, ServicesWithoutIdentitiesYieldUnmatchedSlicesInOrder) {
  ClusterSlice other = visit(1, at(0), 10);
  other.slice.last_use.reset();
  Placed placed = place({{visit(0, at(5), 10), std::move(other), visit(2, at(9), 0)}});
  AggregatePartitionServiceClusterStage partition(placed.store);
  AggregateIdentityClusterStage identities(placed.store);
  AggregateAccountsStage accounts(placed.store);
  const AccountsResult r = accounts.run(
      identities.run(partition.run({Service{ServiceHint::name("S")}, std::move(placed.lists[0])}, quiet()), quiet()),
      quiet());
  EXPECT_TRUE(r.accounts.empty());
  ASSERT_EQ(r.unmatched.size(), 3u);
  EXPECT_EQ(r.unmatched[0], 1u);  // other slices first, then the last uses
  EXPECT_EQ(r.unmatched[1], 0u);
  EXPECT_EQ(r.unmatched[2], 2u);
}

// With one account the ten visits keep their weight of 160; the latest, at 10 s, becomes the last
// use and all ten are uses.
TEST(Aggregate, VisitsSupportEveryAccountOfTheirService) {
  std::vector<ClusterSlice> slices{identity(0, "a@x.org", {})};
  for (std::size_t i = 1; i <= 10; ++i) slices.push_back(visit(i, at(static_cast<std::int64_t>(i)), 160));
  Placed placed = place({std::move(slices)});
  AggregatePartitionServiceClusterStage partition(placed.store);
  AggregateIdentityClusterStage identities(placed.store);
  AggregateAccountsStage accounts(placed.store);
  const AccountsResult one = accounts.run(
      identities.run(partition.run({Service{ServiceHint::name("S")}, placed.lists[0]}, quiet()), quiet()), quiet());
  ASSERT_EQ(one.accounts.size(), 1u);
  EXPECT_TRUE(one.unmatched.empty());
  ASSERT_TRUE(one.accounts[0].usage);
  EXPECT_EQ(one.accounts[0].usage->last_use.instant, at(10));
  EXPECT_EQ(one.accounts[0].usage->last_use.confidence, 160);  // full weight with one account
  EXPECT_EQ(one.accounts[0].usage->uses.size(), 10u);
  EXPECT_EQ(one.accounts[0].service.slices.size(), 1u);  // visits are usage evidence only
}

TEST(Aggregate, SharedVisitsAreDividedAmongAccounts) {
  const std::vector<ClusterSlice> visits{visit(9, at(100), 160)};
  const struct {
    std::size_t accounts;
    std::optional<Confidence> weight;  // none: the visit counts for no account
  } cases[] = {{1, 160}, {2, 80}, {3, 53}, {320, 1}, {321, std::nullopt}, {0, std::nullopt}};
  // The visit's 160 is divided by the account count and rounded: 160/3 = 53.3 gives 53, 160/320 =
  // 0.5 rounds up to 1, 160/321 ≈ 0.498 gives 0 and no usage; zero accounts also give none.
  for (const auto& c : cases) {
    const auto usage = extract_account_usage({}, visits, c.accounts);
    if (!c.weight) {
      EXPECT_FALSE(usage) << c.accounts;
    } else {
      ASSERT_TRUE(usage) << c.accounts;
      EXPECT_EQ(usage->last_use.confidence, *c.weight) << c.accounts;
    }
  }
  // 159 / 2 = 79.5 rounds away from zero.
  EXPECT_EQ(extract_account_usage({}, {visit(1, at(1), 159)}, 2)->last_use.confidence, 80);
}

TEST(Aggregate, LastUseScoreFavoursRecentRecords) {
  struct Case {
    Confidence early, late;
    std::int64_t expected;
  };
  // Records at 0 s and 100 s: score = weight × (1 + 0.7 × position in time).
  const Case cases[] = {{200, 150, 100}, {255, 150, 100} /* tie 255.0 = 255.0: the later wins */, {255, 149, 0}};
  // The early record scores its weight × 1, the late one its weight × 1.7: 200 against 150 × 1.7 =
  // 255 picks the late record, 255 against 255 picks it too, 255 against 149 × 1.7 ≈ 253.3 picks
  // the early one.
  for (const auto& c : cases) {
    const auto usage = extract_account_usage(
        {with_use(identity(0, "a", {}), at(0), c.early), with_use(identity(1, "a", {}), at(100), c.late)}, {}, 1);
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->last_use.instant, at(c.expected)) << int(c.early) << "/" << int(c.late);
  }
}

// All three records fall within second 5; the 90 record loses on weight, and of the two at 200 the
// expected winner is the visit, slice 2 at 5.5 s, over slice 1 at 5.9 s.
TEST(Aggregate, WithinOneSecondTheHeaviestWinsAndTiesGoToTheLater) {
  const auto usage = extract_account_usage(
      {with_use(identity(0, "a", {}), at(5, 100), 90), with_use(identity(1, "a", {}), at(5, 900), 200)},
      {visit(2, at(5, 500), 200)}, 1);
  ASSERT_TRUE(usage);
  EXPECT_EQ(usage->last_use.instant, at(5, 500));  // equal weights: the later record (a visit) wins
  EXPECT_EQ(usage->last_use.slices, (std::vector<std::size_t>{2}));
}

// Two records at one instant: the last use holds both slices and combines 100 and 200 into 222.
TEST(Aggregate, SameInstantCombination) {
  const auto up = extract_account_usage(
      {with_use(identity(0, "a", {}), at(7), 100), with_use(identity(1, "a", {}), at(7), 200)}, {}, 1);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->last_use.slices, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(up->last_use.confidence, 222);
  // The uses list keeps one entry for the instant, holding slice 0 only yet with the combined 222.
  ASSERT_EQ(up->uses.size(), 1u);
  EXPECT_EQ(up->uses[0].slices, (std::vector<std::size_t>{0}));
  EXPECT_EQ(up->uses[0].confidence, 222);

  // With the order reversed the last use still combines to 222, while the single use keeps the
  // first record's 200.
  const auto down = extract_account_usage(
      {with_use(identity(0, "a", {}), at(7), 200), with_use(identity(1, "a", {}), at(7), 100)}, {}, 1);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->last_use.confidence, 222);
  EXPECT_EQ(down->uses[0].confidence, 200);  // a lighter later record changes nothing
}

// A use of confidence 0 and a slice with no use at all both give no usage.
TEST(Aggregate, ZeroConfidenceUsesAddNothing) {
  EXPECT_FALSE(extract_account_usage({with_use(identity(0, "a", {}), at(7), 0)}, {}, 1));
  EXPECT_FALSE(extract_account_usage({identity(0, "a", {})}, {}, 1));
}

// x.org twice, once with and once without subdomains, plus names "Name" and "name": the domains
// share one cluster whose service includes subdomains in either order, and the two names stay
// apart, giving three clusters.
TEST(Aggregate, UnresolvedDomainsOfOneNameShareOneCluster) {
  auto registry = std::make_shared<ServiceRegistry>();
  AggregateServiceClusterStage clusters(registry);
  auto slice = [](ServiceHint hint) {
    return AccountSlice{std::nullopt, std::nullopt, std::move(hint), meta("S"), std::nullopt};
  };
  for (const bool wide_first : {false, true}) {
    std::vector<AccountSlice> slices{slice(ServiceHint::domain({"x.org", !wide_first})),
                                     slice(ServiceHint::domain({"x.org", wide_first})),
                                     slice(ServiceHint::name("Name")), slice(ServiceHint::name("name"))};
    const SliceStore store(std::move(slices));
    const auto out = clusters.run(store, quiet());
    ASSERT_EQ(out.size(), 3u) << wide_first;
    EXPECT_EQ(out[0].first, Service{ServiceHint::domain({"x.org", true})});
    ASSERT_EQ(out[0].second.size(), 2u);
    EXPECT_EQ(out[0].second[0], 0u);
    EXPECT_EQ(out[0].second[1], 1u);
    // The slices keep their own hints.
    EXPECT_EQ(store[out[0].second[0]].service_hint, ServiceHint::domain({"x.org", !wide_first}));
  }
}

// Many names, as a large export gives: the tables that find a cluster grow
// many times over and still send each slice to its name's cluster, in the
// order the names first came.
TEST(Aggregate, ManyUnresolvedDomainsEachKeepTheirCluster) {
  // An empty registry, so every hint stays an unresolved domain.
  AggregateServiceClusterStage clusters(std::make_shared<ServiceRegistry>());
  constexpr std::size_t names = 5000;
  std::vector<ServiceHint> shared;
  std::vector<AccountSlice> slices;
  for (std::size_t round = 0; round < 3; ++round) {
    for (std::size_t n = 0; n < names; ++n) {
      // Round 0 makes a record per name, round 1 reuses it, round 2 makes
      // an equal record of its own.
      const std::string name = "site" + std::to_string(n) + ".example";
      if (round == 0) shared.push_back(ServiceHint::domain({name, true}));
      // Round 1 takes the very hint objects of round 0; round 2 builds equal ones anew, so both
      // reuse and equality must lead to one cluster.
      ServiceHint hint = round == 1 ? shared[n] : ServiceHint::domain({name, true});
      slices.push_back(AccountSlice{std::nullopt, std::nullopt, std::move(hint), meta("S"), std::nullopt});
    }
  }
  const SliceStore store(std::move(slices));
  const auto out = clusters.run(store, quiet());
  ASSERT_EQ(out.size(), names);
  for (std::size_t n = 0; n < names; ++n) {
    EXPECT_EQ(out[n].first, Service{ServiceHint::domain({"site" + std::to_string(n) + ".example", true})});
    // Name n's slices sit at n, names + n and 2 × names + n, one per round.
    EXPECT_EQ(out[n].second, (SliceIndices{n, names + n, 2 * names + n})) << n;
  }
}

}  // namespace
}  // namespace vantory::core::pipeline
