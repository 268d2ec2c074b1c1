#include "discovery/transformer/origins.h"

#include <vector>

namespace vantory::app::discovery::transformer {

Origins Origins::of(const Context& context, std::span<const core::SliceIndex> slices) {
  Origins out;
  for (const core::SliceIndex i : slices) {
    if (i < context.slice_metas.size()) out.add(context.slice_metas[i]);
  }
  return out;
}

void Origins::add(const core::AccountSliceMeta& origin) { order_.try_emplace(origin, order_.size()); }

void Origins::merge(const Origins& other) {
  std::vector<const core::AccountSliceMeta*> theirs(other.order_.size());
  for (const auto& [origin, at] : other.order_) theirs[at] = &origin;
  for (const core::AccountSliceMeta* origin : theirs) add(*origin);
}

util::json::Written Origins::to_json() const {
  std::vector<const core::AccountSliceMeta*> ordered(order_.size());
  for (const auto& [origin, at] : order_) ordered[at] = &origin;
  util::json::Value out = util::json::Value::array();
  for (const core::AccountSliceMeta* origin : ordered) out.push_back(TRY(core::write_slice_meta(*origin)));
  return out;
}

}  // namespace vantory::app::discovery::transformer
