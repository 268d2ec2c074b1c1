/*
 * Groups the run's element errors and collect errors into one record per data source, creating a
 * record on its source's first error. All element errors are placed before any collect error is
 * visited. A source that appears only among collect errors therefore comes after every source seen
 * among element errors.
 */
#include "discovery/transformer/errors.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <variant>

#include "vantory/app/error.h"

namespace vantory::app::discovery::transformer {

namespace {

class Groups {
 public:
  explicit Groups(const Context& context) : context_(context) {}

  // at_ stores indices into groups_ rather than references, because emplace_back may reallocate
  // groups_ and move its records.
  DataSourceErrors& get_group_entry(std::uint64_t source_id) {
    if (const auto it = at_.find(source_id); it != at_.end()) return groups_[it->second];
    const auto source = context_.data_sources.find(source_id);
    if (source == context_.data_sources.end()) throw BrokenInvariant("Expected valid resolveable source id");
    at_.emplace(source_id, groups_.size());
    return groups_.emplace_back(DataSourceErrors{source->second, {}, {}});
  }

  std::vector<DataSourceErrors> take() && { return std::move(groups_); }

 private:
  const Context& context_;
  std::vector<DataSourceErrors> groups_;
  std::unordered_map<std::uint64_t, std::size_t> at_;
};

}  // namespace

std::vector<DataSourceErrors> from_core(const Context& context,
                                        std::vector<core::VantoryCollectElementError> element_errors,
                                        std::vector<core::VantoryCollectError> collect_errors) {
  Groups groups(context);
  for (auto& e : element_errors) {
    groups.get_group_entry(e.source_id).collect_element_errors.push_back(std::move(e));
  }
  for (auto& e : collect_errors) {
    // Every alternative of the collect error carries details.source_id, so the visitor reads it
    // whatever the kind of failure.
    const std::uint64_t id = std::visit([](const auto& failure) { return failure.details.source_id; }, e);
    groups.get_group_entry(id).collect_errors.push_back(std::move(e));
  }
  return std::move(groups).take();
}

}  // namespace vantory::app::discovery::transformer
