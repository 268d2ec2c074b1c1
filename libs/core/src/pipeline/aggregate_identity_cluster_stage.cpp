/*
 * Splits a service's identity slices into clusters: positions in the identity list are united
 * whenever an e-mail or user-name text repeats, then grouped by set root. The last-use and other
 * lists and the service pass through unchanged, and each slice reports two completed units.
 */
#include "pipeline/aggregate_identity_cluster_stage.h"

#include <string_view>
#include <unordered_map>

#include "pipeline/union_find.h"

namespace vantory::core::pipeline {

IdentityCluster AggregateIdentityClusterStage::run(PartitionedServiceCluster partitioned,
                                                   const ProgressReporter& reporter) const {
  const SliceStore& store = *slices_;
  const SliceIndices& slices = partitioned.identity;
  if (slices.size() == 1) {
    // One identity slice (a service seen once with a name): one cluster,
    // without the maps.
    reporter.completed_unit();
    // The second unit stands for the grouping pass the general path would run.
    reporter.completed_unit();
    IdentityCluster out{
        {}, std::move(partitioned.last_use), std::move(partitioned.other), std::move(partitioned.service)};
    out.clusters.push_back(std::move(partitioned.identity));
    return out;
  }
  UnionFind sets(slices.size());
  {
    // Keys view the store's own texts, so the store must stay unchanged while these maps live.
    std::unordered_map<std::string_view, std::size_t> first_email;
    std::unordered_map<std::string_view, std::size_t> first_username;
    for (std::size_t i = 0; i < slices.size(); ++i) {
      const AccountSlice& s = store[slices[i]];
      if (s.email) {
        const auto [it, inserted] = first_email.try_emplace(s.email->value, i);
        // Example: positions 0 and 2 share an e-mail and 1 and 2 a user-name, so all three end in
        // one set.
        if (!inserted) sets.unite(i, it->second);
      }
      if (s.username) {
        const auto [it, inserted] = first_username.try_emplace(s.username->value, i);
        if (!inserted) sets.unite(i, it->second);
      }
      reporter.completed_unit();
    }
  }

  IdentityCluster out{
      {}, std::move(partitioned.last_use), std::move(partitioned.other), std::move(partitioned.service)};
  std::unordered_map<std::size_t, std::size_t> group_of_root;
  for (std::size_t i = 0; i < slices.size(); ++i) {
    const std::size_t root = sets.find(i);
    // Clusters come in order of their first position, and each lists its slices ascending.
    const auto [it, inserted] = group_of_root.try_emplace(root, out.clusters.size());
    if (inserted) out.clusters.emplace_back();
    out.clusters[it->second].push_back(slices[i]);
    reporter.completed_unit();
  }
  return out;
}

}  // namespace vantory::core::pipeline
