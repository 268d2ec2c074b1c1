#pragma once

#include <vector>

#include "pipeline/collect_stage.h"
#include "pipeline/progress_reporter.h"
#include "pipeline/slice_store.h"
#include "vantory/core/error.h"

namespace vantory::core::pipeline {

struct MergedCollection {
  SliceStore slices;  // every source's slices, in source order
  std::vector<VantoryCollectElementError> element_errors;
  std::vector<VantoryCollectError> collect_errors;
};

// Stage "collect_merge": every source's output in source order.
class CollectMergeStage {
 public:
  MergedCollection run(std::vector<CollectOutput> outputs, const ProgressReporter& reporter) const;
};

}  // namespace vantory::core::pipeline
