#include "pipeline/collect_stage.h"

#include <algorithm>
#include <iterator>
#include <string>

#include <unistd.h>

#include "vantory/runtime/join_handle.h"
#include "vantory/util/log.h"

namespace vantory::core::pipeline {

namespace {

// "browser_history/collect_history": the source's kind and its error's tag.
std::string failure_name(const DataSourceCollectError& error) {
  const std::string_view reason = std::visit(
      [](const auto& failure) {
        return std::visit([]<class Reason>(const Reason&) { return Reason::tag; }, failure.details);
      },
      error);
  return std::string(source_kind_names[error.index()]) + "/" + std::string(reason);
}

// The most slices a collect reserves room for: half the machine's memory.
std::uint64_t max_reserved_slices() {
  static const std::uint64_t most = [] {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    constexpr std::uint64_t fallback = std::uint64_t{1} << 22;
    if (pages <= 0 || page_size <= 0) return fallback;
    return static_cast<std::uint64_t>(pages) / 2 * static_cast<std::uint64_t>(page_size) / sizeof(AccountSlice);
  }();
  return most;
}

}  // namespace

CollectOutput CollectStage::run(std::stop_token stop, BootstrappedDataSourceWithTaskSize input,
                                const ProgressReporter& reporter) const {
  const std::uint64_t source_id = input.source.source_id;
  auto [provider, receiver] = collect_using(reporter, filter_, allowance_, input.task_size);

  // The provider lives in the source's task; the channel closes when that
  // task, and every task it started, has dropped its copy.
  auto source_task = runtime::spawn(
      [sources = sources_, source = std::move(input.source.data_source), provider = std::move(provider)]() mutable {
        return sources->collect(std::move(source), std::move(provider));
      });

  CollectOutput out;
  // Sized once from the estimate rather than grown: each doubling of a
  // history's millions of slices copies them all and holds both copies for
  // a while. An estimate too large costs only address space, since pages
  // are taken where slices are written, and it is held to half the
  // machine's memory: a run with more slices would not fit anyway.
  out.slices.reserve(static_cast<std::size_t>(std::min(input.task_size, max_reserved_slices())));
  while (auto batch = receiver.recv(stop)) {
    std::move(batch->slices.begin(), batch->slices.end(), std::back_inserter(out.slices));
    for (DataSourceCollectElementError& error : batch->errors) {
      out.element_errors.push_back(VantoryCollectElementError{source_id, std::move(error)});
    }
  }
  // A stopped stage no longer wants the elements: closing the receiver makes
  // the collector's next send fail, so it ends.
  receiver.close();

  auto joined = source_task.join();
  if (joined.has_value()) {
    auto result = std::move(joined).value();
    if (!result) {
      // The record goes to the caller; the log names only the kind of failure.
      util::log::warning("source " + std::to_string(source_id) +
                         " stopped collecting: " + std::string(failure_name(result.error())));
      out.error = Collection{{source_id, std::move(result).error()}};
    }
  } else {
    util::log::warning("source " + std::to_string(source_id) +
                       "'s collector did not end normally: " + joined.error().what());
    out.error = Join{{source_id, joined.error().what()}};
  }
  if (stop.stop_requested()) throw runtime::Cancelled();
  util::log::debug("source " + std::to_string(source_id) + ": " + std::to_string(out.slices.size()) + " slices, " +
                   std::to_string(out.element_errors.size()) + " element errors");
  return out;
}

}  // namespace vantory::core::pipeline
