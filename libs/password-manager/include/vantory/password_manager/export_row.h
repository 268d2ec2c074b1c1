// What the reader hands on for each row of an export.
#pragma once

#include "vantory/password_manager/error.h"
#include "vantory/password_manager/export_slice.h"
#include "vantory/util/result.h"

#include <vector>

namespace vantory::password_manager {

// A parsed row, or why the row could not be parsed. Every row gives one.
using ExportRow = util::Result<ExportSlice, ExportFileParseElementError>;
// Consecutive rows, in file order.
using ExportRows = std::vector<ExportRow>;

}  // namespace vantory::password_manager
