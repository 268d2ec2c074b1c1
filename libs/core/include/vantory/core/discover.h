// The one entry of the discovery core.
#pragma once

#include <memory>
#include <vector>

#include "vantory/core/data_source.h"
#include "vantory/core/discovery.h"
#include "vantory/core/error.h"
#include "vantory/core/filter_rule.h"
#include "vantory/core/progress.h"
#include "vantory/core/service_registry.h"

namespace vantory::core {

// Runs the seven stages over the sources, one stage after another, and
// reports each stage's progress on `progress` ({stage, total, 0} first, then
// one event per unit). Only a failed size estimate fails the run. The
// progress sender and every copy of it are dropped before this returns, so
// the channel closes after the last event. A task that throws inside a stage
// (a broken invariant) leaves this function with that exception, after the
// stage's other tasks have ended.
//
// Progress must be drained while the run goes on: the stages wait while the
// channel is full, so a bounded channel (the application bounds it at 20)
// whose receiver is read only after this returns holds the run still. A
// receiver that is dropped instead costs nothing: its events are discarded.
// Blocks the calling thread; call it from a worker.
Result<VantoryDiscovery, VantoryDiscoverError> discover_online_accounts(
    std::vector<BootstrappedDataSource> sources, std::vector<FilterRule> rules, ProgressSender progress,
    std::shared_ptr<const ServiceRegistry> registry);

}  // namespace vantory::core
