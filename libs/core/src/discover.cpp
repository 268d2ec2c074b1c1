#include "vantory/core/discover.h"

#include <string>

#include "filter_predicate.h"
#include "pipeline/aggregate.h"
#include "pipeline/collect_stage.h"
#include "pipeline/estimate_task_size_stage.h"
#include "pipeline/pipeline.h"
#include "source_operations.h"
#include "vantory/util/log.h"
#include "vantory/util/saturating_add.h"

namespace vantory::core {

namespace {

std::uint64_t collect_total_of(const std::vector<pipeline::BootstrappedDataSourceWithTaskSize>& sources) {
  std::uint64_t total = 0;
  for (const auto& source : sources) total = util::saturating_add(total, source.task_size);
  return total;
}

// Counts only: the records themselves are the caller's.
void log_outcome(std::uint64_t sources, const pipeline::MergedCollection& merged,
                 const pipeline::Aggregation& aggregated) {
  if (!util::log::enabled(util::log::Level::info)) return;
  util::log::info("discovery: " + std::to_string(sources) + " sources, " +
                  std::to_string(aggregated.slice_metas.size()) + " slices, " +
                  std::to_string(aggregated.accounts.size()) + " accounts, " +
                  std::to_string(aggregated.unmatched.size()) + " unmatched slices, " +
                  std::to_string(merged.element_errors.size()) + " element errors, " +
                  std::to_string(merged.collect_errors.size()) + " failed sources");
}

}  // namespace

Result<VantoryDiscovery, VantoryDiscoverError> discover_online_accounts(
    std::vector<BootstrappedDataSource> sources, std::vector<FilterRule> rules, ProgressSender progress_sender,
    std::shared_ptr<const ServiceRegistry> registry) {
  return discover_online_accounts(std::move(sources), std::move(rules), std::move(progress_sender),
                                  std::move(registry), default_source_operations());
}

Result<VantoryDiscovery, VantoryDiscoverError> discover_online_accounts(
    std::vector<BootstrappedDataSource> sources, std::vector<FilterRule> rules, ProgressSender progress_sender,
    std::shared_ptr<const ServiceRegistry> registry, const SourceOperations& operations) {
  using namespace pipeline;

  FilterPredicate filter(std::move(rules));
  // Held here, so the sender is gone when this function returns.
  const ProgressSender progress = std::move(progress_sender);

  // Every total is taken before its input moves into the stage.
  EstimateTaskSizeStage estimate(operations);
  const std::uint64_t source_count = sources.size();
  auto estimated = run_stage(progress, TaskType::estimate_task_size, source_count, estimate, std::move(sources));
  if (!estimated) {
    util::log::info("discovery: the size of source " + std::to_string(estimated.error().source_id) +
                    " could not be estimated; the run ends");
    return Err{VantoryDiscoverError{EstimateTaskSize{std::move(estimated).error()}}};
  }
  const std::uint64_t collect_total = collect_total_of(*estimated);
  util::log::debug("discovery: " + std::to_string(collect_total) + " elements estimated");
  std::vector<CollectOutput> collected =
      run_stage_per_element(progress, TaskType::collect, collect_total,
                            std::make_shared<const CollectStage>(filter, operations), std::move(*estimated),
                            Fanout::blocking);

  CollectMergeStage merge;
  const std::uint64_t output_count = collected.size();
  MergedCollection merged = run_stage(progress, TaskType::collect_merge, output_count, merge, std::move(collected));

  Aggregation aggregated = aggregate(std::move(merged.slices), std::move(registry), progress);
  log_outcome(source_count, merged, aggregated);
  return VantoryDiscovery{std::move(aggregated.slice_metas), std::move(aggregated.unmatched),
                          std::move(aggregated.accounts), std::move(merged.element_errors),
                          std::move(merged.collect_errors)};
}

}  // namespace vantory::core
