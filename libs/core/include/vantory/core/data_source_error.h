// The errors of the operations of a source, by its kind: the alternative is
// always the kind of the source whose operation failed.
#pragma once

#include <variant>

#include "vantory/core/data_source/from_source.h"
#include "vantory/core/data_source/source_adapter.h"

namespace vantory::core {

using DataSourceBootstrapError = data_source::MapKindsT<data_source::BootstrapFailure, data_source::SourceAdapter>;
using DataSourceEstimateTaskSizeError =
    data_source::MapKindsT<data_source::EstimateTaskSizeFailure, data_source::SourceAdapter>;
using DataSourceCollectError = data_source::MapKindsT<data_source::CollectFailure, data_source::SourceAdapter>;
using DataSourceCollectElementError =
    data_source::MapKindsT<data_source::CollectElementFailure, data_source::SourceAdapter>;

}  // namespace vantory::core
