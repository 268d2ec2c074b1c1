// The origins of a value: each distinct slice origin once. Written as a JSON
// array in the order the origins were first added, so one result always
// reads the same way (the page does not rely on any order).
#pragma once

#include <cstddef>
#include <span>
#include <unordered_map>

#include "discovery/transformer/context.h"
#include "vantory/core/account.h"
#include "vantory/core/account_slice.h"
#include "vantory/util/json/mapping.h"

namespace vantory::app::discovery::transformer {

class Origins {
 public:
  // The origins of these slices of the run; an index beyond the run's
  // slices adds nothing.
  static Origins of(const Context& context, std::span<const core::SliceIndex> slices);

  void add(const core::AccountSliceMeta& origin);
  // Adds every origin of `other` not held yet, in its order.
  void merge(const Origins& other);

  std::size_t size() const noexcept { return order_.size(); }

  util::json::Written to_json() const;

 private:
  std::unordered_map<core::AccountSliceMeta, std::size_t> order_;  // origin -> when first added
};

}  // namespace vantory::app::discovery::transformer
