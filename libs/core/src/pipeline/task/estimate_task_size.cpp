/*
 * Estimates the task size of each bootstrapped source in order, pairs each source with its
 * estimate, and reports one completed task per source; the first estimate that fails ends the run
 * with that source's id, and the pairs made so far are dropped with `out`.
 */
#include "vantory/core/pipeline/task/estimate_task_size.h"

namespace vantory::core {

Result<std::vector<BootstrappedDataSourceWithTaskSize>, VantoryEstimateTaskSizeError> EstimateTaskSizeTask::run(
    std::vector<BootstrappedDataSource> sources, const ProgressReporter& reporter) {
  std::vector<BootstrappedDataSourceWithTaskSize> out;
  out.reserve(sources.size());
  for (BootstrappedDataSource& source : sources) {
    auto size = sources_->estimate_task_size(source.data_source);
    // Progress already reported for the earlier sources stays reported; only this source's error,
    // tagged with its id, comes back.
    if (!size) return Err{VantoryEstimateTaskSizeError{source.source_id, std::move(size).error()}};
    out.push_back(BootstrappedDataSourceWithTaskSize{std::move(source), *size});
    reporter.completed_task();
  }
  return out;
}

}  // namespace vantory::core
