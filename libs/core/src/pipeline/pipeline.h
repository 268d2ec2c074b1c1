// The stage runner: a stage runs once over its whole input, or once per
// input element (each run a runtime task) with the outputs put back into
// input order. Every stage first reports {stage, total, 0}, before any work.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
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
// take the task's stop token first. The reporter a run gets stops waiting
// for room in the progress channel once its task is asked to stop, so no
// run stays blocked on a consumer while the stage is torn down.
//
// CPU work goes to the pool in a few chunks of consecutive elements rather
// than one task each: a stage can have a hundred thousand small elements,
// and handing each to a worker costs more than the work itself.
template <class Stage, class Element>
auto run_stage_per_element(const ProgressSender& progress, TaskType type, std::uint64_t total,
                           std::shared_ptr<Stage> stage, std::vector<Element> elements, Fanout fanout) {
  ProgressReporter reporter(progress, type, total);
  reporter.send_current_state();
  auto run_one = [stage](std::stop_token stop, Element element, const ProgressReporter& reporting) {
    if constexpr (requires { stage->run(stop, std::move(element), reporting); }) {
      return stage->run(std::move(stop), std::move(element), reporting);
    } else {
      return stage->run(std::move(element), reporting);
    }
  };
  if (fanout == Fanout::blocking) {
    return runtime::run_ordered_blocking(std::move(elements), [run_one, reporter](std::stop_token stop, Element element) {
      return run_one(stop, std::move(element), reporter.stopping_on(stop));
    });
  }

  using Output = decltype(run_one(std::stop_token{}, std::declval<Element>(), reporter));
  const std::size_t chunks = std::min(elements.size(), 4 * runtime::ThreadPool::shared().size());
  std::vector<std::vector<Element>> chunked(chunks);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    chunked[i * chunks / elements.size()].push_back(std::move(elements[i]));
  }
  auto per_chunk = runtime::run_ordered(std::move(chunked), [run_one, reporter](std::stop_token stop,
                                                                                 std::vector<Element> chunk) {
    const ProgressReporter reporting = reporter.stopping_on(stop);
    std::vector<Output> outputs;
    outputs.reserve(chunk.size());
    for (Element& element : chunk) outputs.push_back(run_one(stop, std::move(element), reporting));
    return outputs;
  });
  std::vector<Output> outputs;
  outputs.reserve(elements.size());
  for (auto& chunk : per_chunk) std::move(chunk.begin(), chunk.end(), std::back_inserter(outputs));
  return outputs;
}

}  // namespace vantory::core::pipeline
