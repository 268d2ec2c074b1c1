// What a discovery run asks of its sources: estimate the number of elements
// one source will deliver, and collect it through an element provider. The
// program's own sources dispatch on the kind; tests may bring their own.
#pragma once

#include <cstdint>

#include "vantory/core/data_source.h"
#include "vantory/core/data_source/collect.h"
#include "vantory/core/data_source/error.h"

namespace vantory::core {

class SourceOperations {
 public:
  virtual ~SourceOperations() = default;
  virtual Result<std::uint64_t, DataSourceEstimateTaskSizeError> estimate_task_size(
      const DataSource& source) const = 0;
  // Runs on a thread of its own; the provider is dropped when it returns,
  // which closes the element channel once every copy is gone.
  virtual Result<void, DataSourceCollectError> collect(DataSource source,
                                                       ElementProvider provider) const = 0;
};

// The program's sources, by kind.
const SourceOperations& default_source_operations();

// The check of a source before it is accepted for discovery.
Result<void, DataSourceBootstrapError> bootstrap(const DataSource& source);

}  // namespace vantory::core
