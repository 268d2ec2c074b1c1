#include "vantory/core/data_source/operations.h"

#include "vantory/core/error.h"

namespace vantory::core {

namespace {

class ProgramSources final : public SourceOperations {
 public:
  Result<std::uint64_t, DataSourceEstimateTaskSizeError> estimate_task_size(
      const DataSource& source) const override {
    throw InvariantViolation(std::string("no estimate for the source kind ") +
                             std::string(source_kind_names[source.index()]) + " in this build");
  }

  Result<void, DataSourceCollectError> collect(DataSource source, ElementProvider) const override {
    throw InvariantViolation(std::string("no collector for the source kind ") +
                             std::string(source_kind_names[source.index()]) + " in this build");
  }
};

}  // namespace

const SourceOperations& default_source_operations() {
  static const ProgramSources sources;
  return sources;
}

}  // namespace vantory::core
