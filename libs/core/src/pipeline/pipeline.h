// The stage runner: a stage runs once over its whole input, or once per
// input element (each run a runtime task) with the outputs put back into
// input order. Every stage first reports {stage, total, 0}, before any work.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <vector>

#include "pipeline/progress_reporter.h"
#include "vantory/runtime/run_ordered.h"

namespace vantory::core::pipeline {

// Where the runs of a per-element stage go.
enum class Fanout {
  cpu,       // the bounded pool: work that only computes
  blocking,  // a thread per element: work that waits on channels or I/O
};

// Runs `stage.run(input, reporter)` once over the whole input, on the
// calling thread.
template <class Stage, class Input>
auto run_stage(const ProgressSender& progress, TaskType type, std::uint64_t total, Stage& stage, Input input) {
  ProgressReporter reporter(progress, type, total);
  reporter.send_current_state();
  return stage.run(std::move(input), reporter);
}

// Runs `stage.run(element, reporter)` once per element, each run a task,
// concurrently, and returns the outputs in input order. An exception
// escaping one run leaves this function after the other runs were asked to
// stop and have ended; a run that ends cancelled gives no output. `run` may
// take the task's stop token first.
//
// The stage has one stop for its progress: a run that fails, or a task that
// is asked to stop, makes every progress send of the stage give up instead
// of waiting for room. Without it a run waiting on a full progress channel
// would hold its pool worker, or the calling thread (which runs queued work
// while it waits), until the consumer reads on, and a failed stage could
// not end.
//
// CPU work goes to the pool in a few chunks of consecutive elements rather
// than one task each: a stage can have a hundred thousand small elements,
// and handing each to a worker costs more than the work itself.
template <class Stage, class Element>
auto run_stage_per_element(const ProgressSender& progress, TaskType type, std::uint64_t total,
                           std::shared_ptr<Stage> stage, std::vector<Element> elements, Fanout fanout) {
  auto stage_stop = std::make_shared<std::stop_source>();
  const ProgressReporter reporter = ProgressReporter(progress, type, total).stopping_on(stage_stop->get_token());
  reporter.send_current_state();
  auto run_one = [stage](std::stop_token stop, Element element, const ProgressReporter& reporting) {
    if constexpr (requires { stage->run(stop, std::move(element), reporting); }) {
      return stage->run(std::move(stop), std::move(element), reporting);
    } else {
      return stage->run(std::move(element), reporting);
    }
  };
  // Runs `work` as one task of the stage: its stop, and its failure, stop
  // the stage's progress.
  auto as_stage_task = [stage_stop](const std::stop_token& stop, auto&& work) {
    const std::stop_callback forward(stop, [&stage_stop] { stage_stop->request_stop(); });
    try {
      return work();
    } catch (...) {
      stage_stop->request_stop();
      throw;
    }
  };
  if (fanout == Fanout::blocking) {
    return runtime::run_ordered_blocking(
        std::move(elements), [run_one, reporter, as_stage_task](std::stop_token stop, Element element) {
          return as_stage_task(stop, [&] { return run_one(stop, std::move(element), reporter); });
        });
  }

  using Output = decltype(run_one(std::stop_token{}, std::declval<Element>(), reporter));
  static_assert(std::is_default_constructible_v<Output>, "a pool stage's outputs are put in place");
  const std::size_t count = elements.size();
  const std::size_t chunks = std::min(count, 4 * runtime::ThreadPool::shared().size());
  // Element i belongs to chunk i * chunks / count. The elements stay where
  // they are and each output goes straight to its place: a stage of a
  // hundred thousand elements moved them into chunks and their outputs out
  // of chunks again, most of its time spent on fresh memory.
  auto first_of = [count, chunks](std::size_t chunk) { return (chunk * count + chunks - 1) / chunks; };
  std::vector<Output> outputs(count);
  std::vector<std::size_t> chunk_numbers(chunks);
  std::iota(chunk_numbers.begin(), chunk_numbers.end(), std::size_t{0});
  const std::vector<std::size_t> ended = runtime::run_ordered(
      std::move(chunk_numbers),
      [&elements, &outputs, first_of, run_one, reporter, as_stage_task](std::stop_token stop, std::size_t chunk) {
        return as_stage_task(stop, [&] {
          // The chunk's units reach the channel in runs of up to
          // max_held_units and at its end, not an element at a time: a
          // stage of many small elements would otherwise contend for the
          // channel once per element.
          const ProgressReporter held = reporter.holding();
          for (std::size_t i = first_of(chunk), end = first_of(chunk + 1); i < end; ++i) {
            outputs[i] = run_one(stop, std::move(elements[i]), held);
          }
          held.flush();
          return chunk;
        });
      });
  if (ended.size() != chunks) {
    // A chunk that ended cancelled gives no outputs: the others close up.
    std::size_t kept = 0;
    for (const std::size_t chunk : ended) {
      for (std::size_t i = first_of(chunk), end = first_of(chunk + 1); i < end; ++i, ++kept) {
        if (kept != i) outputs[kept] = std::move(outputs[i]);
      }
    }
    outputs.erase(outputs.begin() + static_cast<std::ptrdiff_t>(kept), outputs.end());
  }
  return outputs;
}

}  // namespace vantory::core::pipeline
