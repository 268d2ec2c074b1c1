// Aggregation: the slices of a run grouped by the service they resolve to,
// partitioned, clustered by shared identity values and turned into accounts.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "pipeline/progress_reporter.h"
#include "pipeline/slice_store.h"
#include "vantory/core/account.h"
#include "vantory/core/account_slice.h"
#include "vantory/core/service_registry.h"
#include "vantory/core/unmatched_account_slice.h"

namespace vantory::core::pipeline {

// The stages below work on the run's slice store and pass slice indices: a
// slice stays where the merge put it, and a "cluster slice" is its index.
using SliceIndices = std::vector<SliceIndex>;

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

struct PartitionedServiceCluster {
  SliceIndices identity;  // an e-mail or a user-name value
  SliceIndices last_use;  // no identity, a last use
  SliceIndices other;     // neither
  Service service;
};

// Stage "aggregate_partition_service_cluster".
class AggregatePartitionServiceClusterStage {
 public:
  explicit AggregatePartitionServiceClusterStage(const SliceStore& slices) : slices_(&slices) {}
  PartitionedServiceCluster run(ServiceCluster cluster, const ProgressReporter& reporter) const;

 private:
  const SliceStore* slices_;
};

struct IdentityCluster {
  std::vector<SliceIndices> clusters;
  SliceIndices last_use;
  SliceIndices other;
  Service service;
};

// Stage "aggregate_identity_cluster": slices sharing an e-mail text or a
// user-name text (byte for byte, transitively) form one cluster.
class AggregateIdentityClusterStage {
 public:
  explicit AggregateIdentityClusterStage(const SliceStore& slices) : slices_(&slices) {}
  IdentityCluster run(PartitionedServiceCluster partitioned, const ProgressReporter& reporter) const;

 private:
  const SliceStore* slices_;
};

struct AccountsResult {
  std::vector<Account> accounts;
  SliceIndices unmatched;
};

// Stage "aggregate_accounts": one account per identity cluster.
class AggregateAccountsStage {
 public:
  explicit AggregateAccountsStage(const SliceStore& slices) : slices_(&slices) {}
  AccountsResult run(IdentityCluster clustered, const ProgressReporter& reporter) const;

 private:
  const SliceStore* slices_;
};

struct IdentityValues {
  std::vector<ConfidentValue<AccountValue<std::string>>> emails;
  std::vector<ConfidentValue<AccountValue<std::string>>> usernames;
};

// One value per distinct text, in byte order, with its slices and combined
// confidence.
IdentityValues aggregate_confidences(const SliceStore& slices, const SliceIndices& cluster);

// The last use and the uses of an account: its own slices' last uses, and
// every last-use slice of its service, weighted by 1/n for n accounts.
std::optional<AccountUsage> extract_account_usage(const SliceStore& slices, const SliceIndices& cluster,
                                                  const SliceIndices& last_use, std::size_t cluster_count);

std::optional<Account> account_from_identity_cluster(const SliceStore& slices, SliceIndices cluster,
                                                     const SliceIndices& last_use, std::size_t cluster_count,
                                                     Service service);

struct AggregatedAccounts {
  std::vector<Account> accounts;
  std::vector<UnmatchedAccountSlice> unmatched;
};

// Takes the unmatched slices' hints, origins and last uses out of the store.
AggregatedAccounts aggregate_accounts_results(SliceStore& slices, std::vector<AccountsResult> results);

struct Aggregation {
  std::vector<AccountSliceMeta> slice_metas;  // a slice's index is its position here
  std::vector<UnmatchedAccountSlice> unmatched;
  std::vector<Account> accounts;
};

// Stages 3 to 6 over the merged slices, then the final composition.
Aggregation aggregate(SliceStore slices, std::shared_ptr<const ServiceRegistry> registry,
                      const ProgressSender& progress);

}  // namespace vantory::core::pipeline
