#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "answer_allowance.h"
#include "filter_predicate.h"
#include "pipeline/estimate_task_size_stage.h"
#include "pipeline/progress_reporter.h"
#include "source_operations.h"
#include "vantory/core/account_slice.h"
#include "vantory/core/error.h"

namespace vantory::core::pipeline {

// What one source delivered. A source that failed as a whole keeps the
// slices and element errors it delivered before the failure, and reports
// its error beside them: a final LOGOUT that fails must not throw away a
// whole mailbox's evidence.
struct CollectOutput {
  std::vector<AccountSlice> slices;
  std::vector<VantoryCollectElementError> element_errors;
  std::optional<VantoryCollectError> error;
};

// Stage "collect", one run per source: the source's collector runs on a
// thread of its own and hands its elements over the element channel. One
// stage serves one discovery: its sources share one answer allowance.
class CollectStage {
 public:
  // `registry`: the one the run resolves services with.
  CollectStage(FilterPredicate filter, const SourceOperations& sources, std::shared_ptr<const ServiceRegistry> registry)
      : filter_(std::move(filter)),
        sources_(&sources),
        allowance_(std::make_shared<AnswerAllowance>(std::move(registry))) {}

  CollectOutput run(std::stop_token stop, BootstrappedDataSourceWithTaskSize input,
                    const ProgressReporter& reporter) const;

 private:
  FilterPredicate filter_;
  const SourceOperations* sources_;
  std::shared_ptr<AnswerAllowance> allowance_;
};

}  // namespace vantory::core::pipeline
