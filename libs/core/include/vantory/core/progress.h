// What a discovery reports while it runs.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "vantory/runtime/channel.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core {

// The seven stages of a discovery, in pipeline order. The names are those of
// the progress record on the wire, where a "task" is one unit of a stage's
// work; in the code a task is always a runtime task.
enum class TaskType {
  estimate_task_size,
  collect,
  collect_merge,
  aggregate_service_cluster,
  aggregate_partition_service_cluster,
  aggregate_identity_cluster,
  aggregate_accounts,
};

inline constexpr std::array<std::string_view, 7> task_type_names{
    "estimate_task_size",        "collect",
    "collect_merge",             "aggregate_service_cluster",
    "aggregate_partition_service_cluster", "aggregate_identity_cluster",
    "aggregate_accounts"};

constexpr std::span<const std::string_view> json_variant_names(util::json::Tag<TaskType>) {
  return task_type_names;
}

// One message of the progress channel; `completed_tasks` never exceeds
// `total_tasks`. JSON {"task_type", "total_tasks", "completed_tasks"}.
struct ProgressEvent {
  TaskType task_type = TaskType::estimate_task_size;
  std::uint64_t total_tasks = 0;
  std::uint64_t completed_tasks = 0;

  static constexpr std::string_view json_name = "ProgressEvent";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("task_type", &ProgressEvent::task_type),
                      json::field("total_tasks", &ProgressEvent::total_tasks),
                      json::field("completed_tasks", &ProgressEvent::completed_tasks)};
  }
  friend bool operator==(const ProgressEvent&, const ProgressEvent&) = default;
};

// The sending end of a run's progress channel.
using ProgressSender = runtime::Sender<ProgressEvent>;

}  // namespace vantory::core
