// The services that were met without an identifiable account: one record
// per distinct service, with the origins of its slices.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "discovery/transformer/context.h"
#include "discovery/transformer/origins.h"
#include "discovery/transformer/service.h"
#include "vantory/core/unmatched_account_slice.h"

namespace vantory::app::discovery::transformer {

// JSON {"service", "sources"}.
struct UnmatchedAccountSlice {
  Service service;
  Origins sources;

  static constexpr std::array json_keys{"service", "sources"};
};

// Groups the slices by their hint as the registry resolved it (the same
// registered service, or an equal unresolved hint), in the order in which
// each service first appears. The slices' last use is not kept. Borrows the
// slices' origins.
std::vector<UnmatchedAccountSlice> from_core(const Context& context,
                                             std::span<const core::UnmatchedAccountSlice> slices);

}  // namespace vantory::app::discovery::transformer
