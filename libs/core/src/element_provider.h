// The element channel between a source's collector and the collect stage.
// The collector hands every item to its ElementProvider, which filters it,
// converts a kept item into slices or element errors, counts one unit of
// progress per element and queues the element (at most 50 waiting).
#pragma once

#include <cstddef>
#include <utility>
#include <variant>
#include <vector>

#include "filter_predicate.h"
#include "pipeline/progress_reporter.h"
#include "vantory/core/account_slice.h"
#include "vantory/core/data_source_error.h"
#include "vantory/core/data_source_filter_field.h"
#include "vantory/runtime/channel.h"

namespace vantory::core {

inline constexpr std::size_t element_channel_capacity = 50;

// An item the filter rules dropped.
struct Ignored {};

using DataSourceElement = std::variant<AccountSlice, Ignored, DataSourceCollectElementError>;

// A kind's element error as an element.
template <class A>
DataSourceElement element_error(typename A::CollectElementError error) {
  return DataSourceCollectElementError{data_source::CollectElementFailure<A>{std::move(error)}};
}

class ElementProvider {
 public:
  ElementProvider(runtime::Sender<DataSourceElement> sender, FilterPredicate filter,
                  pipeline::ProgressReporter reporter)
      : sender_(std::move(sender)), filter_(std::move(filter)), reporter_(std::move(reporter)) {}

  const FilterPredicate& filter() const { return filter_; }

  // Counts and queues each element in order. False when the receiving end
  // is gone; the remaining elements are dropped and the collector stops.
  bool send_result(std::vector<DataSourceElement> elements) const;

  // Reads a source reader's channel of item results until it is closed and
  // drained, or until a send fails. For each result:
  //  - a reader error becomes one error element (`wrap_error`);
  //  - an item the rules ignore becomes one ignored element;
  //  - a kept item is converted: `convert(item)` gives the elements.
  // `Item` must be viewable as a DataSourceFilterItem.
  // `Items` is a receiver whose recv() gives optional<Result<Item, E>>.
  template <class Items, class Convert, class WrapError>
  void provide_channel(Items& items, Convert&& convert, WrapError&& wrap_error) const {
    while (auto next = items.recv()) {
      std::vector<DataSourceElement> elements;
      if (!next->has_value()) {
        elements.emplace_back(wrap_error(std::move(*next).error()));
      } else if (filter_.ignore_item(DataSourceFilterItem(next->value()))) {
        elements.emplace_back(Ignored{});
      } else {
        elements = convert(std::move(*next).value());
      }
      if (!send_result(std::move(elements))) return;
    }
  }

 private:
  runtime::Sender<DataSourceElement> sender_;
  FilterPredicate filter_;
  pipeline::ProgressReporter reporter_;
};

struct ElementChannel {
  ElementProvider provider;
  runtime::Receiver<DataSourceElement> receiver;
};

// A new element channel (50 places) with its provider.
ElementChannel collect_using(pipeline::ProgressReporter reporter, FilterPredicate filter);

}  // namespace vantory::core
