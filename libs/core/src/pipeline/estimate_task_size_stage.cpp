/*
 * Asks each source in turn how many elements its collection should deliver and pairs the source
 * with that estimate.
 */
#include "pipeline/estimate_task_size_stage.h"

namespace vantory::core::pipeline {

Result<std::vector<BootstrappedDataSourceWithTaskSize>, VantoryEstimateTaskSizeError> EstimateTaskSizeStage::run(
    std::vector<BootstrappedDataSource> sources, const ProgressReporter& reporter) {
  std::vector<BootstrappedDataSourceWithTaskSize> out;
  out.reserve(sources.size());
  for (BootstrappedDataSource& source : sources) {
    auto size = sources_->estimate_task_size(source.data_source);
    // The first failed estimate returns at once with that source's id; estimates already made are
    // dropped.
    if (!size) return Err{VantoryEstimateTaskSizeError{source.source_id, std::move(size).error()}};
    out.push_back(BootstrappedDataSourceWithTaskSize{std::move(source), *size});
    // A failing source reports no unit.
    reporter.completed_unit();
  }
  return out;
}

}  // namespace vantory::core::pipeline
