// What a discovery run asks of its sources: estimate the number of elements
// one source will deliver, and collect it through an element provider. The
// program's own sources are the kinds' adapters; tests may bring their own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "element_provider.h"
#include "vantory/core/data_source.h"
#include "vantory/core/data_source_error.h"
#include "vantory/core/discovery.h"
#include "vantory/core/error.h"
#include "vantory/core/filter_rule.h"
#include "vantory/core/progress.h"
#include "vantory/core/service_registry.h"

namespace vantory::core {

class SourceOperations {
 public:
  virtual ~SourceOperations() = default;
  virtual Result<std::uint64_t, DataSourceEstimateTaskSizeError> estimate_task_size(const DataSource& source) const = 0;
  // Runs on a thread of its own; the provider is dropped when it returns,
  // which closes the element channel once every copy is gone.
  virtual Result<void, DataSourceCollectError> collect(DataSource source, ElementProvider provider) const = 0;
};

// The program's sources: each source's operations are its kind's adapter's.
const SourceOperations& default_source_operations();

// discover_online_accounts (discover.h) over other sources than the
// program's own.
Result<VantoryDiscovery, VantoryDiscoverError> discover_online_accounts(std::vector<BootstrappedDataSource> sources,
                                                                        std::vector<FilterRule> rules,
                                                                        ProgressSender progress,
                                                                        std::shared_ptr<const ServiceRegistry> registry,
                                                                        const SourceOperations& operations);

}  // namespace vantory::core
