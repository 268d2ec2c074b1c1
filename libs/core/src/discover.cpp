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

  Aggregation aggregated = aggregate(std::move(merged.slices), std::move(registry), progress);
  return VantoryDiscovery{std::move(aggregated.slice_metas), std::move(aggregated.unmatched),
                          std::move(aggregated.accounts), std::move(merged.element_errors),
                          std::move(merged.collect_errors)};
}

}  // namespace vantory::core
