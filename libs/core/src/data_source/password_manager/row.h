// A kept export row turned into account evidence.
#pragma once

#include "vantory/core/account_slice.h"
#include "vantory/core/confidence.h"
#include "vantory/core/data_source/password_manager/adapter.h"

namespace vantory::core::data_source::password_manager {

// Confidence of a value by where it came from.
inline constexpr Confidence explicit_confidence = 255;
inline constexpr Confidence inferred_confidence = 100;

// One kept row: an account slice, or no_service_hint for a row whose address
// has no domain name and that has no service name.
// `origin` is the export's, shared by all its rows.
Result<AccountSlice, CollectElementError> extract_element(pm::ExportSlice row, const ExportMeta& origin);
Result<AccountSlice, CollectElementError> extract_element(pm::ExportSlice row, const pm::ExportFile& file);

}  // namespace vantory::core::data_source::password_manager
