// What a discovery reports while it runs.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "vantory/runtime/channel.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/saturating_add.h"

namespace vantory::core {

// The seven stages of a discovery, numbered in pipeline order (the run in
// discover.cpp follows it). The names are those of the progress record on
// the wire, where a "task" is one unit of a stage's work; in the code a task
// is always a runtime task. Stage `name` is pipeline::NameStage, in
// libs/core/src/pipeline/name_stage.h.
enum class TaskType {
  estimate_task_size = 0,
  collect = 1,
  collect_merge = 2,
  aggregate_service_cluster = 3,
  aggregate_partition_service_cluster = 4,
  aggregate_identity_cluster = 5,
  aggregate_accounts = 6,
};

inline constexpr std::array<std::string_view, 7> task_type_names{"estimate_task_size",
                                                                 "collect",
                                                                 "collect_merge",
                                                                 "aggregate_service_cluster",
                                                                 "aggregate_partition_service_cluster",
                                                                 "aggregate_identity_cluster",
                                                                 "aggregate_accounts"};

constexpr std::span<const std::string_view> json_variant_names(util::json::Tag<TaskType>) { return task_type_names; }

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

// One stage's events in a row, as a progress channel queues them: an event
// as sent, then events whose count goes up by one, capped at the stage's
// total ({collect, 2, 0}, {collect, 2, 1}, {collect, 2, 2}, {collect, 2, 2}).
// A stage thus hands the consumer any number of events without a hand-off
// for each, and the consumer still receives every one of them.
struct ProgressRun {
  ProgressEvent first;
  std::uint64_t begin = 0;  // events before it were handed out
  std::uint64_t end = 1;

  // The count of the event at position `i`.
  std::uint64_t completed_at(std::uint64_t i) const {
    if (i == 0) return first.completed_tasks;
    const std::uint64_t raw = util::saturating_add(first.completed_tasks, i);
    return raw < first.total_tasks ? raw : first.total_tasks;
  }
};

}  // namespace vantory::core

template <>
struct vantory::runtime::RunTraits<vantory::core::ProgressEvent> {
  using Run = vantory::core::ProgressRun;
  static Run single(const vantory::core::ProgressEvent& e) { return Run{e}; }
  static bool extend(Run& run, const vantory::core::ProgressEvent& e) {
    if (e.task_type != run.first.task_type || e.total_tasks != run.first.total_tasks ||
        e.completed_tasks != run.completed_at(run.end)) {
      return false;
    }
    ++run.end;
    return true;
  }
  static vantory::core::ProgressEvent take_front(Run& run) {
    const std::uint64_t completed = run.completed_at(run.begin++);
    return {run.first.task_type, run.first.total_tasks, completed};
  }
  static bool empty(const Run& run) { return run.begin == run.end; }
  static bool join(Run& run, Run&& next) {
    if (empty(next)) return true;
    if (next.first.task_type != run.first.task_type || next.first.total_tasks != run.first.total_tasks ||
        next.completed_at(next.begin) != run.completed_at(run.end)) {
      return false;
    }
    // The counts after the first go up by one in both runs alike.
    if (next.begin == 0 && next.end > 1 && next.completed_at(1) != run.completed_at(run.end + 1)) return false;
    run.end += next.end - next.begin;
    return true;
  }
};
