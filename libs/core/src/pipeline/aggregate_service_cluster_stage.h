#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "pipeline/progress_reporter.h"
#include "pipeline/slice_store.h"
#include "vantory/core/service.h"
#include "vantory/core/service_registry.h"

namespace vantory::core::pipeline {

// The slices of one service, ascending indices.
using ServiceCluster = std::pair<Service, SliceIndices>;

// Stage "aggregate_service_cluster": each slice, in order, joins the cluster
// of the service its hint resolves to. Unresolved domain hints of one name
// share one cluster, keyed with include_subdomains as soon as one had it.
class AggregateServiceClusterStage {
 public:
  explicit AggregateServiceClusterStage(std::shared_ptr<const ServiceRegistry> registry)
      : registry_(std::move(registry)) {}
  // The clusters in no particular order; within one, ascending indices.
  std::vector<ServiceCluster> run(const SliceStore& slices, const ProgressReporter& reporter) const;

 private:
  std::shared_ptr<const ServiceRegistry> registry_;
};

}  // namespace vantory::core::pipeline
