// The password-manager source as the discovery core sees it: the check of a
// configured export, its size, and its rows turned into account slices.
#pragma once

#include <cstdint>
#include <vector>

#include "vantory/core/data_source/collect.h"
#include "vantory/core/data_source/password_manager/config.h"
#include "vantory/core/data_source/password_manager/error.h"
#include "vantory/core/model/account/slice.h"
#include "vantory/password_manager/export_slice.h"

namespace vantory::core::data_source::password_manager {

// Confidence of a value by where it came from.
inline constexpr Confidence explicit_confidence = 255;
inline constexpr Confidence inferred_confidence = 100;

// The configured file must still be an export of the configured format.
Result<void, BootstrapError> bootstrap(const Config& config);

// The file's line feeds less the header's.
Result<std::uint64_t, EstimateTaskSizeError> estimate_task_size(const Config& config);

// Reads the export on a task of its own and hands every row to the provider.
Result<void, CollectError> collect(Config config, ElementProvider provider);

// One kept row: an account slice, or no_service_hint for a row whose address
// has no domain name and that has no service name.
Result<AccountSlice, CollectElementError> extract_element(pm::ExportSlice row, const pm::ExportFile& file);

}  // namespace vantory::core::data_source::password_manager
