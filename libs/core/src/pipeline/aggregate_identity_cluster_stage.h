#pragma once

#include <vector>

#include "pipeline/aggregate_partition_service_cluster_stage.h"
#include "pipeline/progress_reporter.h"
#include "pipeline/slice_store.h"
#include "vantory/core/service.h"

namespace vantory::core::pipeline {

struct IdentityCluster {
  std::vector<SliceIndices> clusters;
  SliceIndices last_use;
  SliceIndices other;
  Service service;
};

// Stage "aggregate_identity_cluster", one run per partitioned service
// cluster: slices sharing an e-mail text or a user-name text (byte for
// byte, transitively) form one cluster.
class AggregateIdentityClusterStage {
 public:
  explicit AggregateIdentityClusterStage(const SliceStore& slices) : slices_(&slices) {}
  IdentityCluster run(PartitionedServiceCluster partitioned, const ProgressReporter& reporter) const;

 private:
  const SliceStore* slices_;
};

}  // namespace vantory::core::pipeline
