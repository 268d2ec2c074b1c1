#include "vantory/core/discover.h"

#include <functional>
#include <string>

#include "filter_predicate.h"
#include "pipeline/aggregate_accounts_stage.h"
#include "pipeline/aggregate_identity_cluster_stage.h"
#include "pipeline/aggregate_partition_service_cluster_stage.h"
#include "pipeline/aggregate_service_cluster_stage.h"
#include "pipeline/collect_merge_stage.h"
#include "pipeline/collect_stage.h"
#include "pipeline/estimate_task_size_stage.h"
#include "pipeline/pipeline.h"
#include "source_operations.h"
#include "vantory/util/log.h"
#include "vantory/util/saturating_add.h"

namespace vantory::core {

using namespace pipeline;

namespace {

// The stages' totals, each taken from its stage's input before it moves.

std::uint64_t estimated_elements(const std::vector<BootstrappedDataSourceWithTaskSize>& sources) {
  std::uint64_t total = 0;
  for (const auto& source : sources) total = util::saturating_add(total, source.task_size);
  return total;
}

std::uint64_t clustered_slices(const std::vector<ServiceCluster>& clusters) {
  std::uint64_t total = 0;
  for (const ServiceCluster& c : clusters) total += c.second.size();
  return total;
}

// Each identity slice is one unit in each of the two passes of the stage.
std::uint64_t identity_passes(const std::vector<PartitionedServiceCluster>& partitioned) {
  std::uint64_t total = 0;
  for (const PartitionedServiceCluster& p : partitioned) total += p.identity.size();
  return 2 * total;
}

std::uint64_t identity_clusters(const std::vector<IdentityCluster>& clustered) {
  std::uint64_t total = 0;
  for (const IdentityCluster& c : clustered) total += c.clusters.size();
  return total;
}

// A slice's index is its position here, everywhere after the merge. The
// origins move out of the store, which is done with them.
std::vector<AccountSliceMeta> take_slice_metas(SliceStore& slices) {
  std::vector<AccountSliceMeta> metas;
  metas.reserve(slices.size());
  slices.for_each([&](SliceIndex, AccountSlice& slice) { metas.push_back(std::move(slice.meta)); });
  return metas;
}

// Counts only: the records themselves are the caller's.
void log_outcome(std::uint64_t sources, const VantoryDiscovery& found) {
  if (!util::log::enabled(util::log::Level::info)) return;
  util::log::info("discovery: " + std::to_string(sources) + " sources, " + std::to_string(found.slice_metas.size()) +
                  " slices, " + std::to_string(found.accounts.size()) + " accounts, " +
                  std::to_string(found.unmatched_slices.size()) + " unmatched slices, " +
                  std::to_string(found.element_errors.size()) + " element errors, " +
                  std::to_string(found.collect_errors.size()) + " failed sources");
}

}  // namespace

Result<VantoryDiscovery, VantoryDiscoverError> discover_online_accounts(
    std::vector<BootstrappedDataSource> sources, std::vector<FilterRule> rules, ProgressSender progress_sender,
    std::shared_ptr<const ServiceRegistry> registry) {
  return discover_online_accounts(std::move(sources), std::move(rules), std::move(progress_sender), std::move(registry),
                                  default_source_operations());
}

// The seven stages, one after another, each over the whole output of the
// one before, numbered and named as TaskType numbers and names them. Each
// stage's class is pipeline/<name>_stage.h.
Result<VantoryDiscovery, VantoryDiscoverError> discover_online_accounts(std::vector<BootstrappedDataSource> sources,
                                                                        std::vector<FilterRule> rules,
                                                                        ProgressSender progress_sender,
                                                                        std::shared_ptr<const ServiceRegistry> registry,
                                                                        const SourceOperations& operations) {
  FilterPredicate filter(std::move(rules));
  // Held here, so the sender is gone when this function returns.
  const ProgressSender progress = std::move(progress_sender);
  const std::uint64_t source_count = sources.size();

  // 0 estimate_task_size: one source after another; the first failure ends
  // the run before anything is collected.
  EstimateTaskSizeStage estimate(operations);
  auto estimated = run_stage(progress, TaskType::estimate_task_size, source_count, estimate, std::move(sources));
  if (!estimated) {
    util::log::info("discovery: the size of source " + std::to_string(estimated.error().source_id) +
                    " could not be estimated; the run ends");
    return Err{VantoryDiscoverError{EstimateTaskSize{std::move(estimated).error()}}};
  }

  // 1 collect: every source at once, each on a thread of its own; a unit per
  // element, against the sum of the estimates.
  const std::uint64_t element_total = estimated_elements(*estimated);
  util::log::debug("discovery: " + std::to_string(element_total) + " elements estimated");
  std::vector<CollectOutput> collected = run_stage_per_element(
      progress, TaskType::collect, element_total, std::make_shared<const CollectStage>(filter, operations, registry),
      std::move(*estimated), Fanout::blocking);

  // 2 collect_merge: every source's output, in source order.
  CollectMergeStage merge;
  const std::uint64_t output_count = collected.size();
  MergedCollection merged = run_stage(progress, TaskType::collect_merge, output_count, merge, std::move(collected));
  SliceStore& slices = merged.slices;

  // 3 aggregate_service_cluster: each slice, in order, into the cluster of
  // the service its hint resolves to.
  AggregateServiceClusterStage service_clusters(std::move(registry));
  std::vector<ServiceCluster> clusters =
      run_stage(progress, TaskType::aggregate_service_cluster, slices.size(), service_clusters, std::cref(slices));

  // 4 aggregate_partition_service_cluster, a run per service cluster.
  const std::uint64_t clustered = clustered_slices(clusters);
  std::vector<PartitionedServiceCluster> partitioned = run_stage_per_element(
      progress, TaskType::aggregate_partition_service_cluster, clustered,
      std::make_shared<const AggregatePartitionServiceClusterStage>(slices), std::move(clusters), Fanout::cpu);

  // 5 aggregate_identity_cluster, a run per partitioned cluster.
  const std::uint64_t passes = identity_passes(partitioned);
  std::vector<IdentityCluster> identities = run_stage_per_element(
      progress, TaskType::aggregate_identity_cluster, passes,
      std::make_shared<const AggregateIdentityClusterStage>(slices), std::move(partitioned), Fanout::cpu);

  // 6 aggregate_accounts, a run per service's identity clusters.
  const std::uint64_t identity_count = identity_clusters(identities);
  std::vector<AccountsResult> results =
      run_stage_per_element(progress, TaskType::aggregate_accounts, identity_count,
                            std::make_shared<const AggregateAccountsStage>(slices), std::move(identities), Fanout::cpu);

  AggregatedAccounts aggregated = aggregate_accounts_results(slices, std::move(results));
  // Last, once the unmatched slices have their copies.
  std::vector<AccountSliceMeta> slice_metas = take_slice_metas(slices);
  VantoryDiscovery found{std::move(slice_metas), std::move(aggregated.unmatched), std::move(aggregated.accounts),
                         std::move(merged.element_errors), std::move(merged.collect_errors)};
  log_outcome(source_count, found);
  return found;
}

}  // namespace vantory::core
