#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/aggregate_identity_cluster_stage.h"
#include "pipeline/progress_reporter.h"
#include "pipeline/slice_store.h"
#include "vantory/core/account.h"
#include "vantory/core/account_usage.h"
#include "vantory/core/service.h"
#include "vantory/core/unmatched_account_slice.h"

namespace vantory::core::pipeline {

// The accounts of one service, in order. Nearly every service of a run has
// one, held in place: the stage's outputs are made once, where they stay,
// while a vector of its own for each account grew a pool thread's heap a
// page at a time.
class AccountList {
 public:
  void reserve(std::size_t n) {
    if (n > 1) rest_.reserve(n - 1);
  }
  void push_back(Account account) {
    if (first_) {
      rest_.push_back(std::move(account));
    } else {
      first_.emplace(std::move(account));
    }
  }
  std::size_t size() const noexcept { return first_ ? 1 + rest_.size() : 0; }
  bool empty() const noexcept { return !first_; }
  Account& operator[](std::size_t i) { return i == 0 ? *first_ : rest_[i - 1]; }
  const Account& operator[](std::size_t i) const { return i == 0 ? *first_ : rest_[i - 1]; }

 private:
  std::optional<Account> first_;
  std::vector<Account> rest_;
};

struct AccountsResult {
  AccountList accounts;
  SliceIndices unmatched;
};

// Stage "aggregate_accounts", one run per identity cluster of a service:
// one account per cluster. A slice belongs to one cluster, and the e-mail
// and user-name texts of an account's lone slice move into the account: the
// store keeps them empty.
class AggregateAccountsStage {
 public:
  explicit AggregateAccountsStage(SliceStore& slices) : slices_(&slices) {}
  AccountsResult run(IdentityCluster clustered, const ProgressReporter& reporter) const;

 private:
  SliceStore* slices_;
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

// A cluster of one slice takes over its texts.
std::optional<Account> account_from_identity_cluster(SliceStore& slices, SliceIndices cluster,
                                                     const SliceIndices& last_use, std::size_t cluster_count,
                                                     Service service);

struct AggregatedAccounts {
  std::vector<Account> accounts;
  std::vector<UnmatchedAccountSlice> unmatched;
};

// After the stage: every service's accounts together, and the unmatched
// slices with their hints and last uses taken out of the store and their
// origins shared.
AggregatedAccounts aggregate_accounts_results(SliceStore& slices, std::vector<AccountsResult> results);

}  // namespace vantory::core::pipeline
