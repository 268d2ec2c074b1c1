/*
 * Provides the program's own source operations: each call hands the source to
 * data_source::visit_adapter, which calls the lambda with the adapter type A for the source and
 * its config, and the lambda forwards to A's static function. Any error that adapter returns is
 * wrapped in the failure type for A, so callers see one error type per operation. The class has no
 * fields, and a single instance serves every caller.
 */
#include "source_operations.h"

#include "data_source/dispatch.h"

namespace vantory::core {

namespace {

class AdapterSources final : public SourceOperations {
 public:
  Result<std::uint64_t, DataSourceEstimateTaskSizeError> estimate_task_size(const DataSource& source) const override {
    return data_source::visit_adapter(source, []<class A>(A, const auto& config) {
      return A::estimate_task_size(config).map_error([](auto e) -> DataSourceEstimateTaskSizeError {
        return data_source::EstimateTaskSizeFailure<A>{std::move(e)};
      });
    });
  }

  // The source, its config and the provider are moved on into the adapter's collect.
  Result<void, DataSourceCollectError> collect(DataSource source, ElementProvider provider) const override {
    return data_source::visit_adapter(std::move(source), [&]<class A>(A, auto&& config) {
      return A::collect(std::move(config), std::move(provider)).map_error([](auto e) -> DataSourceCollectError {
        return data_source::CollectFailure<A>{std::move(e)};
      });
    });
  }
};

}  // namespace

// A function-local static, built once on first use; C++ makes that first construction thread-safe.
const SourceOperations& default_source_operations() {
  static const AdapterSources sources;
  return sources;
}

}  // namespace vantory::core
