// The errors of a discovery run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "vantory/core/data_source_error.h"
#include "vantory/util/json/tagged.h"

namespace vantory::core {

// An error that concerns one source: {"source_id": ..., "reason": ...}.
template <class Reason>
struct SourceError {
  std::uint64_t source_id = 0;
  Reason reason;
  static constexpr std::array json_keys{"source_id", "reason"};
};

// A source whose size cannot be estimated ends the run.
using VantoryEstimateTaskSizeError = SourceError<DataSourceEstimateTaskSizeError>;

using EstimateTaskSize = util::json::Tagged<"estimate_task_size", VantoryEstimateTaskSizeError>;
// Why a run failed: only the size estimate can fail it.
using VantoryDiscoverError = std::variant<EstimateTaskSize>;

// The source's collection returned an error.
using Collection = util::json::Tagged<"collection", SourceError<DataSourceCollectError>>;
// The task that ran the collection ended abnormally or was cancelled; the
// reason is the task runtime's description of how it ended.
using Join = util::json::Tagged<"join", SourceError<std::string>>;
// The failure of a whole source during collection.
using VantoryCollectError = std::variant<Collection, Join>;

// The failure of one element of a source; never stops the source.
using VantoryCollectElementError = SourceError<DataSourceCollectElementError>;

}  // namespace vantory::core
