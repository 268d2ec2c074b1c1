// The password-manager source kind: the check of a configured export, its
// size, and its rows turned into account slices.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "vantory/core/data_source/password_manager/config.h"
#include "vantory/core/data_source/password_manager/error.h"
#include "vantory/core/data_source/password_manager/filter_field.h"
#include "vantory/core/data_source/password_manager/meta.h"
#include "vantory/filter/value/value.h"
#include "vantory/password_manager/export_slice.h"
#include "vantory/util/result.h"

namespace vantory::core {
class ElementProvider;
}

namespace vantory::core::data_source::password_manager {

// The kind's adapter (see data_source/source_adapter.h).
struct Adapter {
  static constexpr std::string_view name = "password_manager";
  using Config = password_manager::Config;
  using Meta = password_manager::Meta;
  // What a rule tests: a row as read from the export.
  using Item = pm::ExportSlice;
  using FilterField = password_manager::FilterField;
  using BootstrapError = password_manager::BootstrapError;
  using EstimateTaskSizeError = password_manager::EstimateTaskSizeError;
  using CollectError = password_manager::CollectError;
  using CollectElementError = password_manager::CollectElementError;

  // The configured file must still be an export of the configured format.
  static Result<void, BootstrapError> bootstrap(const Config& config);
  // The export's rows: its records less the header, as the reading splits them.
  static Result<std::uint64_t, EstimateTaskSizeError> estimate_task_size(const Config& config);
  // Reads the export on a task of its own and hands every row to the provider.
  static Result<void, CollectError> collect(Config config, ElementProvider provider);
  // The values as read; their origin plays no part.
  static std::optional<filter::value::Value> get_value(FilterField field, const Item& row);
};

}  // namespace vantory::core::data_source::password_manager
