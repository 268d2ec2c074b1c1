#include "pipeline/aggregate_service_cluster_stage.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "pipeline/flat_index.h"
#include "vantory/runtime/run_ordered.h"

namespace vantory::core::pipeline {

namespace {

// What the stage needs of a slice's hint, found ahead for many slices at once
// on the pool: the registered entry the hint resolves to, or for a hint that
// stays unresolved the hash of its name. The pass in slice order that makes
// the clusters then touches neither the registry nor the hint's text unless
// the hint is new to it.
struct Placement {
  const void* record = nullptr;               // the hint's shared record
  const ServiceInformation* entry = nullptr;  // null: unresolved
  std::size_t name_hash = 0;                  // of an unresolved hint's name
};

using NamePositions = FlatIndex<std::string_view>;

// Slices whose placements one task finds.
constexpr std::size_t placements_per_task = 8192;

// Fills placements[begin, end); answers how many slices met a hint record
// again that the range had seen before. Sources share one record among the
// slices of a hint; where they do, each record is resolved once per range.
// Where the first thousands of slices show no sharing (an export: a record
// per row), the records are no longer remembered.
std::size_t find_placements(const SliceStore& slices, const ServiceRegistry& registry, std::span<Placement> placements,
                            std::size_t begin) {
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
      previous_cluster =
          shared_records ? cluster_of_hint.find_or_insert(p.record, [&] { return place(p, hint); }) : place(p, hint);
      previous_hint = p.record;
    }
    clusters[previous_cluster].second.push_back(i);
    reporter.completed_unit();
  }
  return clusters;
}

}  // namespace vantory::core::pipeline
