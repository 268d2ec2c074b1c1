// The element channel between a source's collector and the collect stage.
// Every collector reads its items a batch at a time, as its reader hands
// them over, and gives each batch to its ElementProvider, which filters
// every item, converts a kept one into slices or element errors, counts one
// unit of progress per element and queues the batch's elements in one
// hand-off: one per batch of items, never per item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "answer_allowance.h"
#include "filter_predicate.h"
#include "pipeline/progress_reporter.h"
#include "vantory/core/account_slice.h"
#include "vantory/core/data_source_error.h"
#include "vantory/core/data_source_filter_field.h"
#include "vantory/runtime/channel.h"
#include "vantory/util/result.h"

namespace vantory::core {

// Batches waiting between a collector and the collect stage.
inline constexpr std::size_t element_channel_capacity = 4;

// Consecutive elements of one source, as the element channel carries them:
// the slices in order, the element errors in order (ignored items leave
// nothing).
struct ElementBatch {
  std::vector<AccountSlice> slices;
  std::vector<DataSourceCollectElementError> errors;
  bool empty() const { return slices.empty() && errors.empty(); }
};

// Where the conversion of a source of kind A puts the elements of one item,
// in order. Each counts one unit of progress as it is put.
template <class A>
class ElementSink {
 public:
  void slice(AccountSlice s) {
    reporter_->completed_unit();
    batch_->slices.push_back(std::move(s));
  }
  void error(typename A::CollectElementError e) {
    reporter_->completed_unit();
    batch_->errors.push_back(DataSourceCollectElementError{data_source::CollectElementFailure<A>{std::move(e)}});
  }

 private:
  friend class ElementProvider;
  ElementSink(ElementBatch& batch, const pipeline::ProgressReporter& reporter) : batch_(&batch), reporter_(&reporter) {}
  // An item the filter rules dropped: a unit, and nothing to send.
  void ignored() { reporter_->completed_unit(); }

  ElementBatch* batch_;
  const pipeline::ProgressReporter* reporter_;
};

class ElementProvider {
 public:
  ElementProvider(runtime::Sender<ElementBatch> sender, FilterPredicate filter, pipeline::ProgressReporter reporter,
                  std::shared_ptr<AnswerAllowance> allowance, std::uint64_t expected_elements = 0)
      : sender_(std::move(sender)),
        filter_(std::move(filter)),
        reporter_(std::move(reporter)),
        allowance_(std::move(allowance)),
        expected_elements_(expected_elements) {}

  // The elements the source's estimate promised, known before the first is
  // read: what a collector sizes its tables by, rather than growing them
  // item by item. Only an estimate; 0 when there is none.
  std::uint64_t expected_elements() const noexcept { return expected_elements_; }

  // What the run's answer may still take, shared by every source of the run.
  AnswerAllowance& answer_allowance() const noexcept { return *allowance_; }

  // Hands over one batch of the item results of a source of kind A, in
  // order:
  //  - a reader error becomes one element error, `wrap_error(error)`;
  //  - an item the rules ignore becomes one ignored element;
  //  - a kept item is converted: `convert(item, sink)` puts its slices and
  //    element errors into the sink (an ElementSink<A>), possibly none.
  // The batch's elements are counted and then queued together. False when
  // the receiving end is gone: the collector stops reading. The batch is
  // left empty, for the reader to fill again. `Item` must be viewable as a
  // DataSourceFilterItem.
  template <class A, class Item, class Error, class Convert, class WrapError>
  bool provide_batch(std::vector<util::Result<Item, Error>>& batch, Convert&& convert, WrapError&& wrap_error) const {
    ElementBatch elements;
    elements.slices.reserve(batch.size());
    ElementSink<A> sink(elements, reporter_);
    for (util::Result<Item, Error>& result : batch) {
      if (!result.has_value()) {
        sink.error(wrap_error(std::move(result).error()));
      } else if (filter_.ignore_item(DataSourceFilterItem(result.value()))) {
        sink.ignored();
      } else {
        convert(std::move(result).value(), sink);
      }
    }
    batch.clear();
    return hand_over(std::move(elements));
  }

 private:
  bool hand_over(ElementBatch elements) const;

  runtime::Sender<ElementBatch> sender_;
  FilterPredicate filter_;
  pipeline::ProgressReporter reporter_;
  std::shared_ptr<AnswerAllowance> allowance_;  // never null
  std::uint64_t expected_elements_;
};

struct ElementChannel {
  ElementProvider provider;
  runtime::Receiver<ElementBatch> receiver;
};

// A new element channel with its provider, for a source estimated at
// `expected_elements`, drawing on the run's `allowance` (not null).
ElementChannel collect_using(pipeline::ProgressReporter reporter, FilterPredicate filter,
                             std::shared_ptr<AnswerAllowance> allowance, std::uint64_t expected_elements);

}  // namespace vantory::core
