#include "discovery/transformer/unmatched_account_slice.h"

#include <unordered_map>
#include <utility>

namespace vantory::app::discovery::transformer {

std::vector<UnmatchedAccountSlice> from_core(const Context& context, std::vector<core::UnmatchedAccountSlice> slices) {
  std::vector<std::pair<core::Service, Origins>> groups;
  std::unordered_map<core::Service, std::size_t> group_of;
  for (const core::UnmatchedAccountSlice& slice : slices) {
    core::Service service = context.resolve_service_hint(slice.service_hint);
    auto [it, added] = group_of.try_emplace(service, groups.size());
    if (added) groups.emplace_back(std::move(service), Origins{});
    groups[it->second].second.add(slice.meta);
  }
  std::vector<UnmatchedAccountSlice> out;
  out.reserve(groups.size());
  for (auto& [service, origins] : groups) out.push_back({from_core(context, service), std::move(origins)});
  return out;
}

util::json::Written to_json(const UnmatchedAccountSlice& slice) {
  util::json::Value out = util::json::Value::object();
  out.add("service", to_json(slice.service));
  out.add("sources", TRY(slice.sources.to_json()));
  return out;
}

}  // namespace vantory::app::discovery::transformer
