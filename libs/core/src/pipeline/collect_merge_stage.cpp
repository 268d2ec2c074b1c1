/*
 * Folds every source's collect output, in source order, into one collection: slices appended to
 * one store, element errors kept in order, and each whole-source failure added to the collect
 * errors.
 */
#include "pipeline/collect_merge_stage.h"

#include <iterator>
#include <utility>

namespace vantory::core::pipeline {

MergedCollection CollectMergeStage::run(std::vector<CollectOutput> outputs, const ProgressReporter& reporter) const {
  MergedCollection merged;
  for (CollectOutput& output : outputs) {
    // Each source's slices stay where they are.
    merged.slices.append(std::move(output.slices));
    std::move(output.element_errors.begin(), output.element_errors.end(), std::back_inserter(merged.element_errors));
    if (output.error) merged.collect_errors.push_back(std::move(*output.error));
    // One unit per source, whether or not it failed.
    reporter.completed_unit();
  }
  return merged;
}

}  // namespace vantory::core::pipeline
