// The services that were met without an identifiable account: one record
// per distinct service, with the origins of its slices.
#pragma once

#include <vector>

#include "discovery/transformer/context.h"
#include "discovery/transformer/origins.h"
#include "discovery/transformer/service.h"
#include "vantory/core/unmatched_account_slice.h"
#include "vantory/util/json/mapping.h"

namespace vantory::app::discovery::transformer {

// JSON {"service", "sources"}.
struct UnmatchedAccountSlice {
  Service service;
  Origins sources;
};

// Groups the slices by their hint as the registry resolved it (the same
// registered service, or an equal unresolved hint), in the order in which
// each service first appears. The slices' last use is not kept.
std::vector<UnmatchedAccountSlice> from_core(const Context& context, std::vector<core::UnmatchedAccountSlice> slices);

util::json::Written to_json(const UnmatchedAccountSlice& slice);

}  // namespace vantory::app::discovery::transformer
