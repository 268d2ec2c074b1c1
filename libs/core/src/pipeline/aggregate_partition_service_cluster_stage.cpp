#include "pipeline/aggregate_partition_service_cluster_stage.h"

#include <algorithm>

namespace vantory::core::pipeline {

PartitionedServiceCluster AggregatePartitionServiceClusterStage::run(ServiceCluster cluster,
                                                                     const ProgressReporter& reporter) const {
  const SliceStore& slices = *slices_;
  PartitionedServiceCluster out{{}, {}, {}, std::move(cluster.first)};
  SliceIndices& all = cluster.second;
  std::size_t identities = 0;
  std::size_t uses = 0;
  for (const SliceIndex i : all) {
    const AccountSlice& slice = slices[i];
    identities += slice.is_identity() ? 1 : 0;
    uses += !slice.is_identity() && slice.last_use ? 1 : 0;
  }
  if (identities == 0) {
    // Without any account the last uses support nothing: they are unmatched,
    // after the other slices. Partitioned in place.
    if (uses != 0 && uses != all.size()) {
      std::stable_partition(all.begin(), all.end(), [&](SliceIndex i) { return !slices[i].last_use; });
    }
    for (std::size_t n = 0; n < all.size(); ++n) reporter.completed_unit();
    out.other = std::move(all);
    return out;
  }
  if (identities == all.size()) {
    // Only identities (an exported row on its own): the indices as they are.
    for (std::size_t n = 0; n < all.size(); ++n) reporter.completed_unit();
    out.identity = std::move(all);
    return out;
  }
  out.identity.reserve(identities);
  out.last_use.reserve(uses);
  out.other.reserve(all.size() - identities - uses);
  for (const SliceIndex i : all) {
    const AccountSlice& slice = slices[i];
    if (slice.is_identity()) {
      out.identity.push_back(i);
    } else if (slice.last_use) {
      out.last_use.push_back(i);
    } else {
      out.other.push_back(i);
    }
    reporter.completed_unit();
  }
  return out;
}

}  // namespace vantory::core::pipeline
