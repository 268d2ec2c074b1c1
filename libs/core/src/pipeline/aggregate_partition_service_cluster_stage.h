#pragma once

#include "pipeline/aggregate_service_cluster_stage.h"
#include "pipeline/progress_reporter.h"
#include "pipeline/slice_store.h"
#include "vantory/core/service.h"

namespace vantory::core::pipeline {

struct PartitionedServiceCluster {
  SliceIndices identity;  // an e-mail or a user-name value
  SliceIndices last_use;  // no identity, a last use
  SliceIndices other;     // neither
  Service service;
};

// Stage "aggregate_partition_service_cluster", one run per service cluster:
// its slices by the evidence they carry.
class AggregatePartitionServiceClusterStage {
 public:
  explicit AggregatePartitionServiceClusterStage(const SliceStore& slices) : slices_(&slices) {}
  PartitionedServiceCluster run(ServiceCluster cluster, const ProgressReporter& reporter) const;

 private:
  const SliceStore* slices_;
};

}  // namespace vantory::core::pipeline
