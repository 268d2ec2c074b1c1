// The element channel between a source's collector and the collect stage.
// The collector hands every item to its ElementProvider, which filters it,
// converts a kept item into slices or element errors, counts one unit of
// progress per element and queues the element. Elements travel in batches:
// one hand-off per batch of items, never per item.
#pragma once

#include <cstddef>
#include <type_traits>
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

// Batches waiting between a collector and the collect stage.
inline constexpr std::size_t element_channel_capacity = 4;
// Elements a collector gathers at most before it hands them over.
inline constexpr std::size_t element_batch_size = 1024;

// An item the filter rules dropped.
struct Ignored {};

using DataSourceElement = std::variant<AccountSlice, Ignored, DataSourceCollectElementError>;

// Consecutive elements of one source, as the element channel carries them:
// the slices in order, the element errors in order (ignored items leave
// nothing).
struct ElementBatch {
  std::vector<AccountSlice> slices;
  std::vector<DataSourceCollectElementError> errors;
  bool empty() const { return slices.empty() && errors.empty(); }
};

// A kind's element error as an element.
template <class A>
DataSourceElement element_error(typename A::CollectElementError error) {
  return DataSourceCollectElementError{data_source::CollectElementFailure<A>{std::move(error)}};
}

// Where a conversion puts the elements of one item, in order. Each counts
// one unit of progress as it is put, and goes with the next batch.
class ElementSink {
 public:
  void slice(AccountSlice s) {
    reporter_->completed_unit();
    batch_->slices.push_back(std::move(s));
  }
  void error(DataSourceCollectElementError e) {
    reporter_->completed_unit();
    batch_->errors.push_back(std::move(e));
  }
  template <class A>
  void error(typename A::CollectElementError e) {
    error(DataSourceCollectElementError{data_source::CollectElementFailure<A>{std::move(e)}});
  }
  void ignored() { reporter_->completed_unit(); }
  void element(DataSourceElement e) {
    if (auto* s = std::get_if<AccountSlice>(&e)) {
      slice(std::move(*s));
    } else if (auto* error_element = std::get_if<DataSourceCollectElementError>(&e)) {
      error(std::move(*error_element));
    } else {
      ignored();
    }
  }

 private:
  friend class ElementProvider;
  ElementSink(ElementBatch& batch, const pipeline::ProgressReporter& reporter) : batch_(&batch), reporter_(&reporter) {}
  ElementBatch* batch_;
  const pipeline::ProgressReporter* reporter_;
};

class ElementProvider {
 public:
  ElementProvider(runtime::Sender<ElementBatch> sender, FilterPredicate filter, pipeline::ProgressReporter reporter)
      : sender_(std::move(sender)), filter_(std::move(filter)), reporter_(std::move(reporter)) {}

  const FilterPredicate& filter() const { return filter_; }

  // Counts each element in order and queues them together. False when the
  // receiving end is gone; the elements are dropped and the collector stops.
  bool send_result(std::vector<DataSourceElement> elements) const;

  // Reads a source reader's channel of item results until it is closed and
  // drained, or until handing over fails. For each result:
  //  - a reader error becomes one error element (`wrap_error`);
  //  - an item the rules ignore becomes one ignored element;
  //  - a kept item is converted: `convert(item, sink)` puts its elements
  //    into the sink (or `convert(item)` returns them).
  // `Items` is a receiver whose recv() gives optional<Result<Item, E>>, or
  // optional<vector<Result<Item, E>>> for a reader that sends batches. The
  // elements of what has arrived are handed over before waiting for more.
  // `Item` must be viewable as a DataSourceFilterItem.
  template <class Items, class Convert, class WrapError>
  void provide_channel(Items& items, Convert&& convert, WrapError&& wrap_error) const {
    ElementBatch batch;
    ElementSink sink(batch, reporter_);
    auto handle = [&](auto&& result) {
      if (!result.has_value()) {
        sink.element(wrap_error(std::move(result).error()));
      } else if (filter_.ignore_item(DataSourceFilterItem(result.value()))) {
        sink.ignored();
      } else if constexpr (std::is_invocable_v<Convert&, decltype(std::move(result).value()), ElementSink&>) {
        convert(std::move(result).value(), sink);
      } else {
        for (DataSourceElement& e : convert(std::move(result).value())) sink.element(std::move(e));
      }
    };
    auto take = [&](auto&& received) {
      if constexpr (requires { received.begin(); }) {
        for (auto& result : received) handle(std::move(result));
      } else {
        handle(std::move(received));
      }
    };
    while (auto next = items.recv()) {
      take(*next);
      // A source that wants its emptied batches back gets them.
      if constexpr (requires { items.recycle(std::move(*next)); }) items.recycle(std::move(*next));
      if constexpr (requires { items.try_recv(); }) {
        while (batch.slices.size() + batch.errors.size() < element_batch_size) {
          auto more = items.try_recv();
          if (!more) break;
          take(std::move(*more));
        }
      }
      if (!hand_over(batch)) return;
    }
  }

 private:
  // Sends a non-empty batch and leaves `batch` empty.
  bool hand_over(ElementBatch& batch) const;

  runtime::Sender<ElementBatch> sender_;
  FilterPredicate filter_;
  pipeline::ProgressReporter reporter_;
};

struct ElementChannel {
  ElementProvider provider;
  runtime::Receiver<ElementBatch> receiver;
};

// A new element channel with its provider.
ElementChannel collect_using(pipeline::ProgressReporter reporter, FilterPredicate filter);

}  // namespace vantory::core
