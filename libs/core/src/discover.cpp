#include "vantory/core/discover.h"

#include <limits>

#include "vantory/core/pipeline/pipeline.h"
#include "vantory/core/pipeline/task/aggregate.h"
#include "vantory/core/pipeline/task/collect.h"
#include "vantory/core/pipeline/task/estimate_task_size.h"

namespace vantory::core {

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

}  // namespace

Result<VantoryDiscovery, VantoryDiscoverError> discover_online_accounts(
    std::vector<BootstrappedDataSource> sources, std::vector<FilterRule> rules,
    ProgressSender progress_sender, std::shared_ptr<const ServiceRegistry> registry,
    const SourceOperations& operations) {
  using pipeline::Fanout;
  using pipeline::run_component_task;
  using pipeline::run_task;

  FilterPredicate filter(std::move(rules));
  // Held here, so the sender is gone when this function returns.
  const ProgressSender progress = std::move(progress_sender);

  // Every total is taken before its input moves into the stage.
  EstimateTaskSizeTask estimate(operations);
  const std::uint64_t source_count = sources.size();
  auto estimated =
      run_task(progress, TaskType::estimate_task_size, source_count, estimate, std::move(sources));
  if (!estimated) return Err{VantoryDiscoverError{EstimateTaskSize{std::move(estimated).error()}}};

  std::uint64_t collect_total = 0;
  for (const auto& source : *estimated) collect_total = saturating_add(collect_total, source.task_size);
  std::vector<CollectOutput> collected =
      run_component_task(progress, TaskType::collect, collect_total,
                         std::make_shared<const CollectTask>(filter, operations), std::move(*estimated),
                         Fanout::blocking);

  CollectMergeTask merge;
  const std::uint64_t output_count = collected.size();
  MergedCollection merged =
      run_task(progress, TaskType::collect_merge, output_count, merge, std::move(collected));

  // A slice's index is its position here, everywhere after.
  std::vector<AccountSliceMeta> slice_metas;
  slice_metas.reserve(merged.slices.size());
  for (const AccountSlice& slice : merged.slices) slice_metas.push_back(slice.meta);

  AggregateServiceClusterTask service_clusters(std::move(registry));
  const std::uint64_t merged_count = merged.slices.size();
  std::vector<ServiceCluster> clusters = run_task(progress, TaskType::aggregate_service_cluster,
                                                  merged_count, service_clusters, std::move(merged.slices));

  std::uint64_t slice_count = 0;
  for (const ServiceCluster& c : clusters) slice_count += c.second.size();
  std::vector<PartitionedServiceCluster> partitioned = run_component_task(
      progress, TaskType::aggregate_partition_service_cluster, slice_count,
      std::make_shared<const AggregatePartitionServiceClusterTask>(), std::move(clusters), Fanout::cpu);

  std::uint64_t identity_count = 0;
  for (const PartitionedServiceCluster& p : partitioned) identity_count += p.identity.size();
  std::vector<IdentityCluster> identity = run_component_task(
      progress, TaskType::aggregate_identity_cluster, 2 * identity_count,
      std::make_shared<const AggregateIdentityClusterTask>(), std::move(partitioned), Fanout::cpu);

  std::uint64_t cluster_count = 0;
  for (const IdentityCluster& c : identity) cluster_count += c.clusters.size();
  std::vector<AccountsResult> results =
      run_component_task(progress, TaskType::aggregate_accounts, cluster_count,
                         std::make_shared<const AggregateAccountsTask>(), std::move(identity), Fanout::cpu);

  AggregatedAccounts aggregated = aggregate_accounts_results(std::move(results));
  return VantoryDiscovery{std::move(slice_metas), std::move(aggregated.unmatched),
                          std::move(aggregated.accounts), std::move(merged.element_errors),
                          std::move(merged.collect_errors)};
}

}  // namespace vantory::core
