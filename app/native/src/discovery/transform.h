// The conversion of a successful run into what the page shows and what the
// errors store keeps.
#pragma once

#include <memory>
#include <vector>

#include "discovery/transformer/context.h"
#include "vantory/app/discovery/errors_store.h"
#include "vantory/app/preferences/manager.h"
#include "vantory/core/data_source.h"
#include "vantory/core/discovery.h"
#include "vantory/core/service_registry.h"
#include "vantory/util/json/write_text.h"
#include "vantory/util/result.h"

namespace vantory::app::discovery {

struct Transformed {
  util::json::TextBuffer answer;  // the page's answer: transformer::write_discovery
  std::vector<DataSourceErrors> errors;
};

// Resolves each distinct hint of the unmatched slices once, copies the
// preferences (now, after the run), keeps the sources with their passwords
// emptied, then takes the run's errors out of the result and writes the
// answer straight from the rest of it, which is only read. Fails only for an
// origin that has no JSON form (an export path that is not UTF-8).
util::Result<Transformed, util::json::WriteError> transform_discovery(
    core::VantoryDiscovery& result, std::shared_ptr<const core::ServiceRegistry> registry,
    const preferences::PreferencesManager& preferences, const std::vector<core::BootstrappedDataSource>& sources,
    transformer::Now now = transformer::system_now);

}  // namespace vantory::app::discovery
