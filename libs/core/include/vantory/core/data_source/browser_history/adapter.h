// The browser-history source kind: every visit of the configured profiles,
// read in parallel, filtered, and turned into a slice that names the visited
// domain and carries the visit as a last use.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "vantory/browser_history/history.h"
#include "vantory/core/data_source/browser_history/config.h"
#include "vantory/core/data_source/browser_history/error.h"
#include "vantory/core/data_source/browser_history/filter_field.h"
#include "vantory/core/data_source/browser_history/meta.h"
#include "vantory/filter/value/value.h"
#include "vantory/util/result.h"

namespace vantory::core {
class ElementProvider;
}

namespace vantory::core::data_source::browser_history {

// The kind's adapter (see data_source/source_adapter.h).
struct Adapter {
  static constexpr std::string_view name = "browser_history";
  using Config = browser_history::Config;
  using Meta = browser_history::Meta;
  // What a rule tests: a visit as read, before any cleaning.
  using Item = ::vantory::browser_history::HistoryEntry;
  using FilterField = browser_history::FilterField;
  using BootstrapError = browser_history::BootstrapError;
  using EstimateTaskSizeError = browser_history::EstimateTaskSizeError;
  using CollectError = browser_history::CollectError;
  using CollectElementError = browser_history::CollectElementError;

  // Every profile's history database can be opened.
  static Result<void, BootstrapError> bootstrap(const Config& config);
  // The number of visits of all profiles.
  static Result<std::uint64_t, EstimateTaskSizeError> estimate_task_size(const Config& config);
  // Reads every profile in a task of its own; the first failure ends it.
  static Result<void, CollectError> collect(Config config, ElementProvider provider);
  // `date`: the visit time; `url`: the whole address as the parser writes it.
  static std::optional<filter::value::Value> get_value(FilterField field, const Item& visit);
};

}  // namespace vantory::core::data_source::browser_history
