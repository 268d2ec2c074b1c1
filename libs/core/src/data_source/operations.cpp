/*
 * Dispatches source operations on the kind a DataSource holds. Password-manager and
 * browser-history configurations go to their own modules, and each module's error is wrapped in
 * the tag of its kind. Any kind without a branch here throws InvariantViolation, naming the
 * operation and the kind. ProgramSources serves the size estimate and the collection through one
 * shared instance from default_source_operations, while bootstrap is a free function with the same
 * dispatch.
 */
#include "vantory/core/data_source/operations.h"

#include "vantory/core/data_source/browser_history/source.h"
#include "vantory/core/data_source/password_manager/source.h"
#include "vantory/core/error.h"

namespace vantory::core {

namespace {

// The kind's name is looked up in source_kind_names by the variant's index; the function never
// returns, which lets the callers end without a return.
[[noreturn]] void not_in_this_build(std::string_view what, const DataSource& source) {
  throw InvariantViolation(std::string(what) + " for the source kind " +
                           std::string(source_kind_names[source.index()]) + " is not part of this build");
}

class ProgramSources final : public SourceOperations {
 public:
  Result<std::uint64_t, DataSourceEstimateTaskSizeError> estimate_task_size(
      const DataSource& source) const override {
    // get_if only points into the variant, so the configuration is read in place.
    if (const auto* pm = std::get_if<data_source::password_manager::Config>(&source)) {
      return data_source::password_manager::estimate_task_size(*pm).map_error(
          [](auto e) -> DataSourceEstimateTaskSizeError {
            return FromPasswordManager<data_source::password_manager::EstimateTaskSizeError>{std::move(e)};
          });
    }
    if (const auto* bh = std::get_if<data_source::browser_history::Config>(&source)) {
      return data_source::browser_history::estimate_task_size(*bh).map_error(
          [](auto e) -> DataSourceEstimateTaskSizeError {
            return FromBrowserHistory<data_source::browser_history::EstimateTaskSizeError>{std::move(e)};
          });
    }
    // Reached for every kind that neither branch above accepts.
    not_in_this_build("the size estimate", source);
  }

  // Taking the source by value lets the matching configuration be moved into the collector.
  Result<void, DataSourceCollectError> collect(DataSource source, ElementProvider provider) const override {
    if (auto* pm = std::get_if<data_source::password_manager::Config>(&source)) {
      return data_source::password_manager::collect(std::move(*pm), std::move(provider))
          .map_error([](auto e) -> DataSourceCollectError {
            return FromPasswordManager<data_source::password_manager::CollectError>{std::move(e)};
          });
    }
    if (auto* bh = std::get_if<data_source::browser_history::Config>(&source)) {
      return data_source::browser_history::collect(std::move(*bh), std::move(provider))
          .map_error([](auto e) -> DataSourceCollectError {
            return FromBrowserHistory<data_source::browser_history::CollectError>{std::move(e)};
          });
    }
    not_in_this_build("the collector", source);
  }
};

}  // namespace

const SourceOperations& default_source_operations() {
  // A function-local static: built once, on the first call, even if several threads make that call
  // at the same time.
  static const ProgramSources sources;
  return sources;
}

Result<void, DataSourceBootstrapError> bootstrap(const DataSource& source) {
  if (const auto* pm = std::get_if<data_source::password_manager::Config>(&source)) {
    return data_source::password_manager::bootstrap(*pm).map_error([](auto e) -> DataSourceBootstrapError {
      return FromPasswordManager<data_source::password_manager::BootstrapError>{std::move(e)};
    });
  }
  if (const auto* bh = std::get_if<data_source::browser_history::Config>(&source)) {
    return data_source::browser_history::bootstrap(*bh).map_error([](auto e) -> DataSourceBootstrapError {
      return FromBrowserHistory<data_source::browser_history::BootstrapError>{std::move(e)};
    });
  }
  // Same dispatch as the member functions; any other kind throws here.
  not_in_this_build("the check", source);
}

}  // namespace vantory::core
