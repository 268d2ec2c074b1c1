// The stage runner: a stage runs as one task over its whole input, or as one
// task per input element with the outputs put back into input order. Every
// stage first reports {stage, total, 0}, before any work.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "vantory/core/pipeline/progress.h"
#include "vantory/runtime/run_ordered.h"

namespace vantory::core::pipeline {

// Where the tasks of a per-element stage run.
enum class Fanout {
  cpu,       // the bounded pool: work that only computes
  blocking,  // a thread per element: work that waits on channels or I/O
};

// Runs `task(input, reporter)` once over the whole input.
template <class Task, class Input>
auto run_task(const ProgressSender& progress, TaskType type, std::uint64_t total, Task& task,
              Input input) {
  ProgressReporter reporter(progress, type, total);
  reporter.send_current_state();
  return task.run(std::move(input), reporter);
}

// Runs `task.run(element, reporter)` once per element, concurrently, and
// returns the outputs in input order. An exception escaping one run leaves
// this function after the other runs were asked to stop and have ended; a
// run that ends cancelled gives no output. `run` may take a stop token
// first.
//
// CPU work goes to the pool in a few chunks of consecutive elements rather
// than one task each: a stage can have a hundred thousand small elements,
// and handing each to a worker costs more than the work itself.
template <class Task, class Element>
auto run_component_task(const ProgressSender& progress, TaskType type, std::uint64_t total,
                        std::shared_ptr<Task> task, std::vector<Element> elements, Fanout fanout) {
  ProgressReporter reporter(progress, type, total);
  reporter.send_current_state();
  auto run_one = [task, reporter](std::stop_token stop, Element element) {
    if constexpr (requires { task->run(stop, std::move(element), reporter); }) {
      return task->run(std::move(stop), std::move(element), reporter);
    } else {
      return task->run(std::move(element), reporter);
    }
  };
  if (fanout == Fanout::blocking) return runtime::run_ordered_blocking(std::move(elements), run_one);

  using Output = decltype(run_one(std::stop_token{}, std::declval<Element>()));
  const std::size_t chunks = std::min(elements.size(), 4 * runtime::ThreadPool::shared().size());
  std::vector<std::vector<Element>> chunked(chunks);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    chunked[i * chunks / elements.size()].push_back(std::move(elements[i]));
  }
  auto per_chunk = runtime::run_ordered(std::move(chunked), [run_one](std::stop_token stop, std::vector<Element> chunk) {
    std::vector<Output> outputs;
    outputs.reserve(chunk.size());
    for (Element& element : chunk) outputs.push_back(run_one(stop, std::move(element)));
    return outputs;
  });
  std::vector<Output> outputs;
  outputs.reserve(elements.size());
  for (auto& chunk : per_chunk) std::move(chunk.begin(), chunk.end(), std::back_inserter(outputs));
  return outputs;
}

}  // namespace vantory::core::pipeline
