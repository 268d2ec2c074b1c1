// The conversion of a successful run into what the page shows and what the
// errors store keeps.
#pragma once

#include <memory>
#include <vector>

#include "discovery/transformer/context.h"
#include "discovery/transformer/discovery.h"
#include "vantory/app/discovery/errors_store.h"
#include "vantory/app/preferences/manager.h"
#include "vantory/core/data_source.h"
#include "vantory/core/discovery.h"
#include "vantory/core/service_registry.h"

namespace vantory::app::discovery {

struct Transformed {
  transformer::Discovery discovery;
  std::vector<DataSourceErrors> errors;
};

// Resolves each distinct hint of the unmatched slices once, copies the
// preferences (now, after the run), keeps the sources with their passwords
// emptied, then converts the errors and the result.
Transformed transform_discovery(core::VantoryDiscovery result, std::shared_ptr<const core::ServiceRegistry> registry,
                                const preferences::PreferencesManager& preferences,
                                const std::vector<core::BootstrappedDataSource>& sources,
                                transformer::Now now = transformer::system_now);

}  // namespace vantory::app::discovery
