// Ordered fan-out: one task per element, the results back in input order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <vector>

#include "vantory/runtime/task_set.h"
#include "vantory/runtime/thread_pool.h"

namespace vantory::runtime {

namespace detail {

template <class F, class E>
constexpr bool element_takes_stop_token_v = std::is_invocable_v<const F&, std::stop_token, E&&>;

template <class F, class E>
using element_result_t = std::remove_cvref_t<
    typename std::conditional_t<element_takes_stop_token_v<F, E>, std::invoke_result<const F&, std::stop_token, E&&>,
                                std::invoke_result<const F&, E&&>>::type>;

enum class FanOut { pool, own_threads };

template <class E, class F>
auto run_ordered(FanOut kind, ThreadPool* pool, std::vector<E> elements, F fn) -> std::vector<element_result_t<F, E>> {
  using R = element_result_t<F, E>;
  static_assert(!std::is_void_v<R>, "each element must give a result");
  using Indexed = std::pair<std::size_t, R>;

  // One function shared by every task, called concurrently.
  auto shared_fn = std::make_shared<const F>(std::move(fn));
  std::vector<Indexed> results;
  results.reserve(elements.size());
  TaskSet<Indexed> tasks;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    auto body = [shared_fn, i, element = std::move(elements[i])](std::stop_token stop) mutable {
      if constexpr (element_takes_stop_token_v<F, E>) {
        return Indexed(i, std::invoke(*shared_fn, std::move(stop), std::move(element)));
      } else {
        return Indexed(i, std::invoke(*shared_fn, std::move(element)));
      }
    };
    if (kind == FanOut::pool) {
      tasks.spawn_on(*pool, std::move(body));
    } else {
      tasks.spawn(std::move(body));
    }
  }
  while (auto outcome = tasks.join_next()) {
    if (outcome->has_value()) {
      results.push_back(std::move(*outcome).value());
    } else if (outcome->error().is_failure()) {
      // Leaving drops the set, which cancels the other tasks and waits for them.
      outcome->error().rethrow();
    }
    // A cancelled element gives no result.
  }
  std::stable_sort(results.begin(), results.end(),
                   [](const Indexed& a, const Indexed& b) { return a.first < b.first; });
  std::vector<R> ordered;
  ordered.reserve(results.size());
  for (auto& [i, result] : results) ordered.push_back(std::move(result));
  return ordered;
}

}  // namespace detail

// Calls `fn(element)` (or `fn(stop_token, element)`) once per element, each
// call a task on `pool`, concurrently; `fn` must be safe to call from
// several threads at once. Returns the results in input order; an element
// whose call ends cancelled (it threw Cancelled) gives none. The first
// exception to escape a call, in the order the calls end, is rethrown once
// the other calls were asked to stop and have ended. For CPU-only work.
template <class E, class F>
auto run_ordered(ThreadPool& pool, std::vector<E> elements, F fn) {
  return detail::run_ordered(detail::FanOut::pool, &pool, std::move(elements), std::move(fn));
}

// The same on the process's shared pool.
template <class E, class F>
auto run_ordered(std::vector<E> elements, F fn) {
  return run_ordered(ThreadPool::shared(), std::move(elements), std::move(fn));
}

// The same with a thread of its own for each element, for work that blocks.
template <class E, class F>
auto run_ordered_blocking(std::vector<E> elements, F fn) {
  return detail::run_ordered(detail::FanOut::own_threads, nullptr, std::move(elements), std::move(fn));
}

}  // namespace vantory::runtime
