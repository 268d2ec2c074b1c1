#include "pipeline/aggregate_accounts_stage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <string_view>
#include <unordered_map>

namespace vantory::core::pipeline {

namespace {

Confidence clamp_to_byte(double weight) { return static_cast<Confidence>(std::clamp(weight, 0.0, 255.0)); }

struct UsageRecord {
  std::size_t slice;
  util::DateTime instant;
  double seconds;
  double weight;
};

}  // namespace

namespace {

// The values of a cluster of one slice (an exported row), without the maps.
// `Slice` is AccountSlice, whose texts are taken over, or a const one, whose
// texts are copied.
template <class Slice>
IdentityValues values_of_one(Slice& s, SliceIndex index) {
  IdentityValues out;
  if (s.email) {
    out.emails.push_back({AccountValue<std::string>{std::move(s.email->value), {index}},
                          combine_confidences(std::span(&s.email->confidence, 1))});
  }
  if (s.username) {
    out.usernames.push_back({AccountValue<std::string>{std::move(s.username->value), {index}},
                             combine_confidences(std::span(&s.username->confidence, 1))});
  }
  return out;
}

}  // namespace

IdentityValues aggregate_confidences(const SliceStore& store, const SliceIndices& slices) {
  struct Gathered {
    std::vector<Confidence> confidences;
    SliceList slices;
  };
  if (slices.size() == 1) return values_of_one(store[slices.front()], slices.front());
  // Ordered maps: the values come out in ascending byte order. Keyed by the
  // slices' own texts, each copied once into its value.
  std::map<std::string_view, Gathered> emails;
  std::map<std::string_view, Gathered> usernames;
  for (const SliceIndex index : slices) {
    const AccountSlice& s = store[index];
    if (s.email) {
      Gathered& g = emails[s.email->value];
      g.confidences.push_back(s.email->confidence);
      g.slices.push_back(index);
    }
    if (s.username) {
      Gathered& g = usernames[s.username->value];
      g.confidences.push_back(s.username->confidence);
      g.slices.push_back(index);
    }
  }
  auto values = [](std::map<std::string_view, Gathered>& gathered) {
    std::vector<ConfidentValue<AccountValue<std::string>>> out;
    out.reserve(gathered.size());
    for (auto& [text, g] : gathered) {
      out.push_back(
          {AccountValue<std::string>{std::string(text), std::move(g.slices)}, combine_confidences(g.confidences)});
    }
    return out;
  };
  return IdentityValues{values(emails), values(usernames)};
}

std::optional<AccountUsage> extract_account_usage(const SliceStore& store, const SliceIndices& cluster,
                                                  const SliceIndices& last_use, std::size_t cluster_count) {
  // Scratch space of the pool thread, reused from one account to the next:
  // most accounts have a use or two, and allocating for them cost more than
  // the rest of the work.
  thread_local std::vector<UsageRecord> records;
  thread_local std::vector<Confidence> last_use_weights;
  records.clear();
  last_use_weights.clear();
  for (const SliceIndex index : cluster) {
    const auto& use = store[index].last_use;
    if (use && use->confidence != 0) {
      records.push_back(
          {index, use->value, static_cast<double>(use->value.unix_seconds()), static_cast<double>(use->confidence)});
    }
  }
  if (cluster_count != 0) {
    for (const SliceIndex index : last_use) {
      const auto& use = store[index].last_use;
      if (!use) continue;
      // Shared among the service's accounts, halves rounded away from zero.
      const double weight = std::round(static_cast<double>(use->confidence) / static_cast<double>(cluster_count));
      if (weight > 0) {
        records.push_back({index, use->value, static_cast<double>(use->value.unix_seconds()), weight});
      }
    }
  }
  if (records.empty()) return std::nullopt;

  double t_min = std::numeric_limits<double>::infinity();
  double t_max = -std::numeric_limits<double>::infinity();
  for (const UsageRecord& r : records) {
    t_min = std::min(t_min, r.seconds);
    t_max = std::max(t_max, r.seconds);
  }

  // The best record: within one second the heaviest; otherwise the heaviest
  // after a bonus of up to 70 % for recency. Ties go to the later record.
  std::size_t best = 0;
  if (records.size() > 1) {
    const bool same_second = std::abs(t_max - t_min) < std::numeric_limits<double>::epsilon();
    auto score = [&](const UsageRecord& r) {
      if (same_second) return r.weight;
      return r.weight * (((r.seconds - t_min) / (t_max - t_min)) * 0.7 + 1.0);
    };
    double best_score = score(records[0]);
    for (std::size_t i = 1; i < records.size(); ++i) {
      const double s = score(records[i]);
      if (s >= best_score) {
        best = i;
        best_score = s;
      }
    }
  }

  AccountUsage usage;
  usage.last_use.instant = records[best].instant;
  for (const UsageRecord& r : records) {
    if (r.instant == records[best].instant) {
      usage.last_use.slices.push_back(r.slice);
      last_use_weights.push_back(clamp_to_byte(r.weight));
    }
  }
  usage.last_use.confidence = combine_confidences(last_use_weights);

  // One use per distinct instant: its first slice, and a confidence raised
  // only by a later record of that instant with a greater weight.
  // A few records are searched; many are found through their second.
  constexpr std::size_t searched_records = 16;
  std::unordered_map<std::int64_t, std::vector<std::size_t>> by_second;
  for (const UsageRecord& r : records) {
    const Confidence weight = clamp_to_byte(r.weight);
    AccountUsage::Use* existing = nullptr;
    if (records.size() <= searched_records) {
      for (AccountUsage::Use& use : usage.uses) {
        if (use.instant == r.instant) existing = &use;
      }
    } else {
      auto& candidates = by_second[r.instant.unix_seconds()];
      for (const std::size_t at : candidates) {
        if (usage.uses[at].instant == r.instant) existing = &usage.uses[at];
      }
      if (!existing) candidates.push_back(usage.uses.size());
    }
    if (!existing) {
      usage.uses.push_back({r.instant, {r.slice}, weight});
    } else if (weight > existing->confidence) {
      const double combined = (1.0 - (1.0 - weight / 255.0) * (1.0 - existing->confidence / 255.0)) * 255.0;
      existing->confidence = clamp_to_byte(std::round(combined));
    }
  }
  return usage;
}

std::optional<Account> account_from_identity_cluster(SliceStore& store, SliceIndices cluster,
                                                     const SliceIndices& last_use, std::size_t cluster_count,
                                                     Service service) {
  const bool has_identity =
      std::any_of(cluster.begin(), cluster.end(), [&](SliceIndex i) { return store[i].is_identity(); });
  if (!has_identity) return std::nullopt;
  // A lone slice's texts are its account's: taken over, not copied.
  IdentityValues values = cluster.size() == 1 ? values_of_one(store[cluster.front()], cluster.front())
                                              : aggregate_confidences(store, cluster);
  Account account;
  account.usage = extract_account_usage(store, cluster, last_use, cluster_count);
  account.emails = std::move(values.emails);
  account.usernames = std::move(values.usernames);
  account.service.value = std::move(service);
  // Copied: a list of one slice (most of them) fits in place.
  account.service.slices = SliceList(cluster);
  return account;
}

AccountsResult AggregateAccountsStage::run(IdentityCluster clustered, const ProgressReporter& reporter) const {
  AccountsResult out{{}, std::move(clustered.other)};
  const std::size_t count = clustered.clusters.size();
  SliceStore& store = *slices_;
  out.accounts.reserve(count);
  for (std::size_t n = 0; n < count; ++n) {
    SliceIndices& cluster = clustered.clusters[n];
    const bool has_identity =
        std::any_of(cluster.begin(), cluster.end(), [&](SliceIndex i) { return store[i].is_identity(); });
    if (has_identity) {
      // The last account takes the service; the others copy it.
      Service service = n + 1 == count ? std::move(clustered.service) : clustered.service;
      out.accounts.push_back(
          *account_from_identity_cluster(store, std::move(cluster), clustered.last_use, count, std::move(service)));
    } else {
      out.unmatched.insert(out.unmatched.end(), cluster.begin(), cluster.end());
    }
    reporter.completed_unit();
  }
  return out;
}

AggregatedAccounts aggregate_accounts_results(SliceStore& slices, std::vector<AccountsResult> results) {
  AggregatedAccounts out;
  std::size_t accounts = 0;
  std::size_t unmatched = 0;
  for (const AccountsResult& result : results) {
    accounts += result.accounts.size();
    unmatched += result.unmatched.size();
  }
  out.accounts.reserve(accounts);
  out.unmatched.reserve(unmatched);
  for (AccountsResult& result : results) {
    for (std::size_t n = 0; n < result.accounts.size(); ++n) out.accounts.push_back(std::move(result.accounts[n]));
    for (const SliceIndex i : result.unmatched) {
      AccountSlice& s = slices[i];
      out.unmatched.push_back(UnmatchedAccountSlice{std::move(s.service_hint), s.meta, std::move(s.last_use)});
    }
  }
  return out;
}

}  // namespace vantory::core::pipeline
