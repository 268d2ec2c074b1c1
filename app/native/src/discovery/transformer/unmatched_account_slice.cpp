#include "discovery/transformer/unmatched_account_slice.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <unordered_map>

#include "vantory/app/error.h"
#include "vantory/runtime/run_ordered.h"
#include "vantory/runtime/thread_pool.h"

namespace vantory::app::discovery::transformer {

namespace {

// Slices hashed in one task of the pool, at least.
constexpr std::size_t slices_per_chunk = 4096;

// A resolved service of the context, by its content: hints that resolve to
// the same service are one group.
struct SameService {
  std::size_t operator()(const core::Service* s) const noexcept { return std::hash<core::Service>{}(*s); }
  bool operator()(const core::Service* a, const core::Service* b) const noexcept { return *a == *b; }
};

// Each slice's resolved service and the hash of its origin, taken on the
// shared pool: hashing reads every origin, and hundreds of thousands of them
// lie all over the memory.
std::vector<std::pair<const core::Service*, std::size_t>> resolved_and_hashed(
    const Context& context, std::span<const core::UnmatchedAccountSlice> slices) {
  std::vector<std::pair<const core::Service*, std::size_t>> out(slices.size());
  const auto resolve = [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      out[i] = {&context.resolve_service_hint(slices[i].service_hint), core::hash_slice_meta(slices[i].meta)};
    }
  };
  const std::size_t chunks =
      std::clamp<std::size_t>(slices.size() / slices_per_chunk, 1, 4 * runtime::ThreadPool::shared().size());
  if (chunks == 1) {
    resolve(0, slices.size());
    return out;
  }
  std::vector<std::size_t> numbers(chunks);
  std::iota(numbers.begin(), numbers.end(), std::size_t{0});
  const std::vector<std::size_t> done = runtime::run_ordered(std::move(numbers), [&](std::size_t chunk) {
    resolve(chunk * slices.size() / chunks, (chunk + 1) * slices.size() / chunks);
    return chunk;
  });
  // Nothing here asks a chunk to stop, so none ends without its slices.
  if (done.size() != chunks) throw BrokenInvariant("Expected every slice resolved and hashed");
  return out;
}

}  // namespace

std::vector<UnmatchedAccountSlice> from_core(const Context& context,
                                             std::span<const core::UnmatchedAccountSlice> slices) {
  const auto resolved = resolved_and_hashed(context, slices);
  std::vector<std::pair<const core::Service*, Origins>> groups;
  std::unordered_map<const core::Service*, std::size_t, SameService, SameService> group_of;
  // Slices of one hint resolve to the same service in the context.
  std::unordered_map<const core::Service*, std::size_t> group_of_resolved;
  for (std::size_t i = 0; i < slices.size(); ++i) {
    const auto [service, hash] = resolved[i];
    auto [known, new_resolved] = group_of_resolved.try_emplace(service, 0);
    if (new_resolved) {
      auto [it, added] = group_of.try_emplace(service, groups.size());
      if (added) groups.emplace_back(service, Origins{});
      known->second = it->second;
    }
    groups[known->second].second.add(slices[i].meta, hash);
  }
  std::vector<UnmatchedAccountSlice> out;
  out.reserve(groups.size());
  for (auto& [service, origins] : groups) {
    origins.done_adding();
    out.push_back({from_core(context, *service), std::move(origins)});
  }
  return out;
}

}  // namespace vantory::app::discovery::transformer
