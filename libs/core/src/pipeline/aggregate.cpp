#include "pipeline/aggregate.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <string_view>
#include <unordered_map>

#include "pipeline/flat_index.h"
#include "pipeline/pipeline.h"
#include "pipeline/union_find.h"
#include "vantory/runtime/run_ordered.h"

namespace vantory::core::pipeline {

// ---------------------------------------------------------------- stage 3

namespace {

// What stage 3 needs of a slice's hint, found ahead for many slices at once
// on the pool: the registered entry the hint resolves to, or for a hint that
// stays unresolved the hash of its name. The pass in slice order that makes
// the clusters then touches neither the registry nor the hint's text unless
// the hint is new to it.
struct Placement {
  const void* record = nullptr;                // the hint's shared record
  const ServiceInformation* entry = nullptr;   // null: unresolved
  std::size_t name_hash = 0;                   // of an unresolved hint's name
};

using NamePositions = FlatIndex<std::string_view>;

// Slices whose placements one task finds.
constexpr std::size_t placements_per_task = 8192;

// Fills placements[begin, end); answers how many slices met a hint record
// again that the range had seen before. Sources share one record among the
// slices of a hint; where they do, each record is resolved once per range.
// Where the first thousands of slices show no sharing (an export: a record
// per row), the records are no longer remembered.
std::size_t find_placements(const SliceStore& slices, const ServiceRegistry& registry,
                            std::span<Placement> placements, std::size_t begin) {
  FlatIndex<const void*> seen;  // record -> its placement's slice, in this range
  bool remember = true;
  std::size_t repeats = 0;
  constexpr std::size_t trial = 2048;
  for (std::size_t k = 0; k < placements.size(); ++k) {
    const ServiceHint& hint = slices[begin + k].service_hint;
    const void* record = hint.record();
    if (k != 0 && placements[k - 1].record == record) {
      placements[k] = placements[k - 1];
      ++repeats;
      continue;
    }
    if (remember) {
      const std::size_t first = seen.find_or_insert(record, [&] { return k; });
      if (first != k) {
        placements[k] = placements[first];
        ++repeats;
        continue;
      }
      if (k + 1 == trial && repeats * 16 < trial) remember = false;
    }
    Placement& p = placements[k];
    p.record = record;
    p.entry = registry.resolve_entry(hint);
    if (!p.entry) p.name_hash = NamePositions::hashed(hint.is_domain() ? hint.domain().name : hint.name());
  }
  return repeats;
}

}  // namespace

std::vector<ServiceCluster> AggregateServiceClusterStage::run(const SliceStore& slices,
                                                             const ProgressReporter& stage_reporter) const {
  const ProgressReporter reporter = stage_reporter.holding();
  const std::size_t count = slices.size();
  std::vector<Placement> placements(count);
  std::size_t repeats = 0;
  {
    std::vector<std::size_t> starts;
    for (std::size_t begin = 0; begin < count; begin += placements_per_task) starts.push_back(begin);
    auto range = [&](std::size_t begin) {
      const std::size_t end = std::min(count, begin + placements_per_task);
      return find_placements(slices, *registry_, std::span(placements).subspan(begin, end - begin), begin);
    };
    if (starts.size() == 1) {
      repeats = range(0);
    } else if (starts.size() > 1) {
      for (const std::size_t r : runtime::run_ordered(std::move(starts), range)) repeats += r;
    }
  }

  std::vector<ServiceCluster> clusters;
  // Registered services by entry, unresolved names and unresolved domains
  // by their text (which the hint records, kept alive by the slices, hold).
  // An unresolved domain's cluster is keyed with include_subdomains as soon
  // as any of its slices had it.
  FlatIndex<const void*> entry_position;
  NamePositions name_position;
  NamePositions domain_position;
  // Where sources share hint records, the cluster a record went to the
  // first time: it keeps going there, since a cluster that changes its key
  // keeps its place.
  const bool shared_records = repeats * 4 > count;
  FlatIndex<const void*> cluster_of_hint;
  if (!shared_records) {
    // Nearly a cluster per slice: made room for once rather than grown.
    clusters.reserve(count);
    domain_position.reserve(count);
  }
  auto add = [&](Service service) {
    clusters.emplace_back(std::move(service), SliceIndices{});
    return clusters.size() - 1;
  };
  auto place = [&](const Placement& p, const ServiceHint& hint) -> std::size_t {
    if (p.entry) return entry_position.find_or_insert(p.entry, [&] { return add(RegisteredService{p.entry->id}); });
    if (hint.is_name()) return name_position.find_or_insert_hashed(hint.name(), p.name_hash, [&] { return add(hint); });
    const ServiceDomain& domain = hint.domain();
    bool inserted = false;
    const std::size_t at = domain_position.find_or_insert_hashed(domain.name, p.name_hash, [&] {
      inserted = true;
      return add(hint);
    });
    if (!inserted && domain.include_subdomains) {
      Service& key = clusters[at].first;
      if (!std::get<ServiceHint>(key).domain().include_subdomains) key = hint;
    }
    return at;
  };
  const void* previous_hint = nullptr;
  std::size_t previous_cluster = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // The records ahead are read soon; they lie wherever their source made
    // them.
    constexpr std::size_t ahead = 8;
    if (i + ahead < count) {
      __builtin_prefetch(placements[i + ahead].record);
      __builtin_prefetch(&slices[i + ahead].service_hint);
    }
    const Placement& p = placements[i];
    if (p.record != previous_hint) {
      const ServiceHint& hint = slices[i].service_hint;
      previous_cluster = shared_records ? cluster_of_hint.find_or_insert(p.record, [&] { return place(p, hint); })
                                        : place(p, hint);
      previous_hint = p.record;
    }
    clusters[previous_cluster].second.push_back(i);
    reporter.completed_unit();
  }
  return clusters;
}

// ---------------------------------------------------------------- stage 4

PartitionedServiceCluster AggregatePartitionServiceClusterStage::run(ServiceCluster cluster,
                                                                    const ProgressReporter& reporter) const {
  const SliceStore& slices = *slices_;
  PartitionedServiceCluster out{{}, {}, {}, std::move(cluster.first)};
  SliceIndices& all = cluster.second;
  std::size_t identities = 0;
  std::size_t uses = 0;
  for (const SliceIndex i : all) {
    const AccountSlice& slice = slices[i];
    identities += slice.is_identity() ? 1 : 0;
    uses += !slice.is_identity() && slice.last_use ? 1 : 0;
  }
  if (identities == 0) {
    // Without any account the last uses support nothing: they are unmatched,
    // after the other slices. Partitioned in place.
    if (uses != 0 && uses != all.size()) {
      std::stable_partition(all.begin(), all.end(), [&](SliceIndex i) { return !slices[i].last_use; });
    }
    for (std::size_t n = 0; n < all.size(); ++n) reporter.completed_unit();
    out.other = std::move(all);
    return out;
  }
  if (identities == all.size()) {
    // Only identities (an exported row on its own): the indices as they are.
    for (std::size_t n = 0; n < all.size(); ++n) reporter.completed_unit();
    out.identity = std::move(all);
    return out;
  }
  out.identity.reserve(identities);
  out.last_use.reserve(uses);
  out.other.reserve(all.size() - identities - uses);
  for (const SliceIndex i : all) {
    const AccountSlice& slice = slices[i];
    if (slice.is_identity()) {
      out.identity.push_back(i);
    } else if (slice.last_use) {
      out.last_use.push_back(i);
    } else {
      out.other.push_back(i);
    }
    reporter.completed_unit();
  }
  return out;
}

// ---------------------------------------------------------------- stage 5

IdentityCluster AggregateIdentityClusterStage::run(PartitionedServiceCluster partitioned,
                                                  const ProgressReporter& reporter) const {
  const SliceStore& store = *slices_;
  const SliceIndices& slices = partitioned.identity;
  if (slices.size() == 1) {
    // One identity slice (a service seen once with a name): one cluster,
    // without the maps.
    reporter.completed_unit();
    reporter.completed_unit();
    IdentityCluster out{{}, std::move(partitioned.last_use), std::move(partitioned.other),
                        std::move(partitioned.service)};
    out.clusters.push_back(std::move(partitioned.identity));
    return out;
  }
  UnionFind sets(slices.size());
  {
    std::unordered_map<std::string_view, std::size_t> first_email;
    std::unordered_map<std::string_view, std::size_t> first_username;
    for (std::size_t i = 0; i < slices.size(); ++i) {
      const AccountSlice& s = store[slices[i]];
      if (s.email) {
        const auto [it, inserted] = first_email.try_emplace(s.email->value, i);
        if (!inserted) sets.unite(i, it->second);
      }
      if (s.username) {
        const auto [it, inserted] = first_username.try_emplace(s.username->value, i);
        if (!inserted) sets.unite(i, it->second);
      }
      reporter.completed_unit();
    }
  }

  IdentityCluster out{{}, std::move(partitioned.last_use), std::move(partitioned.other),
                      std::move(partitioned.service)};
  std::unordered_map<std::size_t, std::size_t> group_of_root;
  for (std::size_t i = 0; i < slices.size(); ++i) {
    const std::size_t root = sets.find(i);
    const auto [it, inserted] = group_of_root.try_emplace(root, out.clusters.size());
    if (inserted) out.clusters.emplace_back();
    out.clusters[it->second].push_back(slices[i]);
    reporter.completed_unit();
  }
  return out;
}

// ---------------------------------------------------------------- stage 6

namespace {

Confidence clamp_to_byte(double weight) {
  return static_cast<Confidence>(std::clamp(weight, 0.0, 255.0));
}

struct UsageRecord {
  std::size_t slice;
  util::DateTime instant;
  double seconds;
  double weight;
};

}  // namespace

IdentityValues aggregate_confidences(const SliceStore& store, const SliceIndices& slices) {
  struct Gathered {
    std::vector<Confidence> confidences;
    std::vector<SliceIndex> slices;
  };
  // Ordered maps: the values come out in ascending byte order.
  if (slices.size() == 1) {
    // One slice (an exported row): its own values, without the maps.
    const AccountSlice& s = store[slices.front()];
    IdentityValues out;
    if (s.email) {
      out.emails.push_back({AccountValue<std::string>{s.email->value, {slices.front()}},
                            combine_confidences(std::span(&s.email->confidence, 1))});
    }
    if (s.username) {
      out.usernames.push_back({AccountValue<std::string>{s.username->value, {slices.front()}},
                               combine_confidences(std::span(&s.username->confidence, 1))});
    }
    return out;
  }
  std::map<std::string, Gathered> emails;
  std::map<std::string, Gathered> usernames;
  for (const SliceIndex index : slices) {
    const AccountSlice& s = store[index];
    if (s.email) {
      Gathered& g = emails[s.email->value];
      g.confidences.push_back(s.email->confidence);
      g.slices.push_back(index);
    }
    if (s.username) {
      Gathered& g = usernames[s.username->value];
      g.confidences.push_back(s.username->confidence);
      g.slices.push_back(index);
    }
  }
  auto values = [](std::map<std::string, Gathered>& gathered) {
    std::vector<ConfidentValue<AccountValue<std::string>>> out;
    out.reserve(gathered.size());
    for (auto& [text, g] : gathered) {
      out.push_back({AccountValue<std::string>{text, std::move(g.slices)}, combine_confidences(g.confidences)});
    }
    return out;
  };
  return IdentityValues{values(emails), values(usernames)};
}

std::optional<AccountUsage> extract_account_usage(const SliceStore& store, const SliceIndices& cluster,
                                                  const SliceIndices& last_use, std::size_t cluster_count) {
  // Scratch space of the pool thread, reused from one account to the next:
  // most accounts have a use or two, and allocating for them cost more than
  // the rest of the work.
  thread_local std::vector<UsageRecord> records;
  thread_local std::vector<Confidence> last_use_weights;
  records.clear();
  last_use_weights.clear();
  for (const SliceIndex index : cluster) {
    const auto& use = store[index].last_use;
    if (use && use->confidence != 0) {
      records.push_back({index, use->value, static_cast<double>(use->value.unix_seconds()),
                         static_cast<double>(use->confidence)});
    }
  }
  if (cluster_count != 0) {
    for (const SliceIndex index : last_use) {
      const auto& use = store[index].last_use;
      if (!use) continue;
      // Shared among the service's accounts, halves rounded away from zero.
      const double weight =
          std::round(static_cast<double>(use->confidence) / static_cast<double>(cluster_count));
      if (weight > 0) {
        records.push_back({index, use->value, static_cast<double>(use->value.unix_seconds()), weight});
      }
    }
  }
  if (records.empty()) return std::nullopt;

  double t_min = std::numeric_limits<double>::infinity();
  double t_max = -std::numeric_limits<double>::infinity();
  for (const UsageRecord& r : records) {
    t_min = std::min(t_min, r.seconds);
    t_max = std::max(t_max, r.seconds);
  }

  // The best record: within one second the heaviest; otherwise the heaviest
  // after a bonus of up to 70 % for recency. Ties go to the later record.
  std::size_t best = 0;
  if (records.size() > 1) {
    const bool same_second = std::abs(t_max - t_min) < std::numeric_limits<double>::epsilon();
    auto score = [&](const UsageRecord& r) {
      if (same_second) return r.weight;
      return r.weight * (((r.seconds - t_min) / (t_max - t_min)) * 0.7 + 1.0);
    };
    double best_score = score(records[0]);
    for (std::size_t i = 1; i < records.size(); ++i) {
      const double s = score(records[i]);
      if (s >= best_score) {
        best = i;
        best_score = s;
      }
    }
  }

  AccountUsage usage;
  usage.last_use.instant = records[best].instant;
  for (const UsageRecord& r : records) {
    if (r.instant == records[best].instant) {
      usage.last_use.slices.push_back(r.slice);
      last_use_weights.push_back(clamp_to_byte(r.weight));
    }
  }
  usage.last_use.confidence = combine_confidences(last_use_weights);

  // One use per distinct instant: its first slice, and a confidence raised
  // only by a later record of that instant with a greater weight.
  // A few records are searched; many are found through their second.
  constexpr std::size_t searched_records = 16;
  std::unordered_map<std::int64_t, std::vector<std::size_t>> by_second;
  for (const UsageRecord& r : records) {
    const Confidence weight = clamp_to_byte(r.weight);
    AccountUsage::Use* existing = nullptr;
    if (records.size() <= searched_records) {
      for (AccountUsage::Use& use : usage.uses) {
        if (use.instant == r.instant) existing = &use;
      }
    } else {
      auto& candidates = by_second[r.instant.unix_seconds()];
      for (const std::size_t at : candidates) {
        if (usage.uses[at].instant == r.instant) existing = &usage.uses[at];
      }
      if (!existing) candidates.push_back(usage.uses.size());
    }
    if (!existing) {
      usage.uses.push_back({r.instant, {r.slice}, weight});
    } else if (weight > existing->confidence) {
      const double combined =
          (1.0 - (1.0 - weight / 255.0) * (1.0 - existing->confidence / 255.0)) * 255.0;
      existing->confidence = clamp_to_byte(std::round(combined));
    }
  }
  return usage;
}

std::optional<Account> account_from_identity_cluster(const SliceStore& store, SliceIndices cluster,
                                                     const SliceIndices& last_use, std::size_t cluster_count,
                                                     Service service) {
  const bool has_identity =
      std::any_of(cluster.begin(), cluster.end(), [&](SliceIndex i) { return store[i].is_identity(); });
  if (!has_identity) return std::nullopt;
  IdentityValues values = aggregate_confidences(store, cluster);
  Account account;
  account.usage = extract_account_usage(store, cluster, last_use, cluster_count);
  account.emails = std::move(values.emails);
  account.usernames = std::move(values.usernames);
  account.service.value = std::move(service);
  account.service.slices = std::move(cluster);
  return account;
}

AccountsResult AggregateAccountsStage::run(IdentityCluster clustered, const ProgressReporter& reporter) const {
  AccountsResult out{{}, std::move(clustered.other)};
  const std::size_t count = clustered.clusters.size();
  const SliceStore& store = *slices_;
  out.accounts.reserve(count);
  for (std::size_t n = 0; n < count; ++n) {
    SliceIndices& cluster = clustered.clusters[n];
    const bool has_identity =
        std::any_of(cluster.begin(), cluster.end(), [&](SliceIndex i) { return store[i].is_identity(); });
    if (has_identity) {
      // The last account takes the service; the others copy it.
      Service service = n + 1 == count ? std::move(clustered.service) : clustered.service;
      out.accounts.push_back(*account_from_identity_cluster(store, std::move(cluster), clustered.last_use, count,
                                                            std::move(service)));
    } else {
      out.unmatched.insert(out.unmatched.end(), cluster.begin(), cluster.end());
    }
    reporter.completed_unit();
  }
  return out;
}

AggregatedAccounts aggregate_accounts_results(SliceStore& slices, std::vector<AccountsResult> results) {
  AggregatedAccounts out;
  std::size_t accounts = 0;
  std::size_t unmatched = 0;
  for (const AccountsResult& result : results) {
    accounts += result.accounts.size();
    unmatched += result.unmatched.size();
  }
  out.accounts.reserve(accounts);
  out.unmatched.reserve(unmatched);
  for (AccountsResult& result : results) {
    std::move(result.accounts.begin(), result.accounts.end(), std::back_inserter(out.accounts));
    for (const SliceIndex i : result.unmatched) {
      AccountSlice& s = slices[i];
      out.unmatched.push_back(
          UnmatchedAccountSlice{std::move(s.service_hint), std::move(s.meta), std::move(s.last_use)});
    }
  }
  return out;
}

Aggregation aggregate(SliceStore slices, std::shared_ptr<const ServiceRegistry> registry,
                      const ProgressSender& progress) {
  // A slice's index is its position here, everywhere after. The origins are
  // shared, not copied.
  std::vector<AccountSliceMeta> slice_metas;
  slice_metas.reserve(slices.size());
  slices.for_each([&](SliceIndex, const AccountSlice& slice) { slice_metas.push_back(slice.meta); });

  AggregateServiceClusterStage service_clusters(std::move(registry));
  const std::uint64_t slice_total = slices.size();
  std::vector<ServiceCluster> clusters = run_stage(progress, TaskType::aggregate_service_cluster, slice_total,
                                                   service_clusters, std::cref(slices));

  std::uint64_t slice_count = 0;
  for (const ServiceCluster& c : clusters) slice_count += c.second.size();
  std::vector<PartitionedServiceCluster> partitioned = run_stage_per_element(
      progress, TaskType::aggregate_partition_service_cluster, slice_count,
      std::make_shared<const AggregatePartitionServiceClusterStage>(slices), std::move(clusters), Fanout::cpu);

  std::uint64_t identity_count = 0;
  for (const PartitionedServiceCluster& p : partitioned) identity_count += p.identity.size();
  std::vector<IdentityCluster> identity = run_stage_per_element(
      progress, TaskType::aggregate_identity_cluster, 2 * identity_count,
      std::make_shared<const AggregateIdentityClusterStage>(slices), std::move(partitioned), Fanout::cpu);

  std::uint64_t cluster_count = 0;
  for (const IdentityCluster& c : identity) cluster_count += c.clusters.size();
  std::vector<AccountsResult> results =
      run_stage_per_element(progress, TaskType::aggregate_accounts, cluster_count,
                            std::make_shared<const AggregateAccountsStage>(slices), std::move(identity), Fanout::cpu);

  AggregatedAccounts aggregated = aggregate_accounts_results(slices, std::move(results));
  return Aggregation{std::move(slice_metas), std::move(aggregated.unmatched), std::move(aggregated.accounts)};
}

}  // namespace vantory::core::pipeline
