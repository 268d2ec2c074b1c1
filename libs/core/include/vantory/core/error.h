// The errors of a discovery run.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "vantory/core/data_source_error.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core {

// An error that concerns one source: {"source_id": ..., "reason": ...}.
template <class Reason>
struct SourceError {
  std::uint64_t source_id = 0;
  Reason reason;
  static constexpr std::string_view json_name = "SourceError";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("source_id", &SourceError::source_id),
                      json::field("reason", &SourceError::reason)};
  }
};

// A source whose size cannot be estimated ends the run.
using VantoryEstimateTaskSizeError = SourceError<DataSourceEstimateTaskSizeError>;

struct EstimateTaskSize {
  static constexpr std::string_view tag = "estimate_task_size";
  VantoryEstimateTaskSizeError details;
};
// Why a run failed: only the size estimate can fail it.
using VantoryDiscoverError = std::variant<EstimateTaskSize>;

// The source's collection returned an error.
struct Collection {
  static constexpr std::string_view tag = "collection";
  SourceError<DataSourceCollectError> details;
};
// The task that ran the collection ended abnormally or was cancelled; the
// reason is the task runtime's description of how it ended.
struct Join {
  static constexpr std::string_view tag = "join";
  SourceError<std::string> details;
};
// The failure of a whole source during collection.
using VantoryCollectError = std::variant<Collection, Join>;

// The failure of one element of a source; never stops the source.
using VantoryCollectElementError = SourceError<DataSourceCollectElementError>;

}  // namespace vantory::core
