// The errors of a discovery run.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include "vantory/core/data_source/error.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core {

// A source whose size cannot be estimated ends the run.
struct VantoryEstimateTaskSizeError {
  std::uint64_t source_id = 0;
  DataSourceEstimateTaskSizeError reason;
  static constexpr std::string_view json_name = "VantoryEstimateTaskSizeError";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("source_id", &VantoryEstimateTaskSizeError::source_id),
                      json::field("reason", &VantoryEstimateTaskSizeError::reason)};
  }
};

struct EstimateTaskSize {
  static constexpr std::string_view tag = "estimate_task_size";
  VantoryEstimateTaskSizeError details;
};
// Why a run failed: only the size estimate can fail it.
using VantoryDiscoverError = std::variant<EstimateTaskSize>;

struct SourceCollectFailure {
  std::uint64_t source_id = 0;
  DataSourceCollectError reason;
  static constexpr std::string_view json_name = "Collection";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("source_id", &SourceCollectFailure::source_id),
                      json::field("reason", &SourceCollectFailure::reason)};
  }
};
struct SourceTaskFailure {
  std::uint64_t source_id = 0;
  std::string reason;  // the task runtime's description of how the task ended
  static constexpr std::string_view json_name = "Join";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("source_id", &SourceTaskFailure::source_id),
                      json::field("reason", &SourceTaskFailure::reason)};
  }
};

struct Collection {
  static constexpr std::string_view tag = "collection";
  SourceCollectFailure details;
};
struct Join {
  static constexpr std::string_view tag = "join";
  SourceTaskFailure details;
};
// The failure of a whole source during collection.
using VantoryCollectError = std::variant<Collection, Join>;

// The failure of one element of a source; never stops the source.
struct VantoryCollectElementError {
  std::uint64_t source_id = 0;
  DataSourceCollectElementError reason;
  static constexpr std::string_view json_name = "VantoryCollectElementError";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("source_id", &VantoryCollectElementError::source_id),
                      json::field("reason", &VantoryCollectElementError::reason)};
  }
};

// A broken invariant ("Valid account must have at least one identifier", ...):
// a programming error that only the command boundary catches.
class InvariantViolation : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace vantory::core
