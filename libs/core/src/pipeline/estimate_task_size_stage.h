#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/progress_reporter.h"
#include "source_operations.h"
#include "vantory/core/data_source.h"
#include "vantory/core/error.h"

namespace vantory::core::pipeline {

// A source with the number of elements its collection should deliver.
struct BootstrappedDataSourceWithTaskSize {
  BootstrappedDataSource source;
  std::uint64_t task_size = 0;
};

// Stage "estimate_task_size": one source after another, in order; the first
// failure ends the stage (and the run), later sources are never opened.
class EstimateTaskSizeStage {
 public:
  explicit EstimateTaskSizeStage(const SourceOperations& sources) : sources_(&sources) {}

  Result<std::vector<BootstrappedDataSourceWithTaskSize>, VantoryEstimateTaskSizeError> run(
      std::vector<BootstrappedDataSource> sources, const ProgressReporter& reporter);

 private:
  const SourceOperations* sources_;
};

}  // namespace vantory::core::pipeline
