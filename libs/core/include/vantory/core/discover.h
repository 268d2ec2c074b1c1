// The one entry of the discovery core.
#pragma once

#include <memory>
#include <vector>

#include "vantory/core/data_source.h"
#include "vantory/core/data_source/filter.h"
#include "vantory/core/data_source/operations.h"
#include "vantory/core/error.h"
#include "vantory/core/model/discovery.h"
#include "vantory/core/pipeline/progress.h"
#include "vantory/core/util/service_registry.h"

namespace vantory::core {

// Runs the seven stages over the sources, one stage after another, and
// reports each stage's progress on `progress` ({stage, total, 0} first, then
// one event per unit). Only a failed size estimate fails the run. The
// progress sender and every copy of it are dropped before this returns, so
// the channel closes after the last event. A task that throws inside a stage
// (a broken invariant) leaves this function with that exception, after the
// stage's other tasks have ended.
Result<VantoryDiscovery, VantoryDiscoverError> discover_online_accounts(
    std::vector<BootstrappedDataSource> sources, std::vector<FilterRule> rules,
    ProgressSender progress, std::shared_ptr<const ServiceRegistry> registry,
    const SourceOperations& operations = default_source_operations());

}  // namespace vantory::core
