#include "element_provider.h"

namespace vantory::core {

bool ElementProvider::send_result(std::vector<DataSourceElement> elements) const {
  ElementBatch batch;
  ElementSink sink(batch, reporter_);
  for (DataSourceElement& element : elements) sink.element(std::move(element));
  return hand_over(batch);
}

bool ElementProvider::hand_over(ElementBatch& batch) const {
  // Every element is counted before it is queued.
  reporter_.flush();
  // Ignored items leave nothing to send, but a collector must still learn
  // that nobody wants its elements any more.
  if (batch.empty()) return !sender_.is_closed();
  // The next batch is made room for as the last one came to be, rather
  // than grown (and its slices moved) a doubling at a time.
  const std::size_t slices = batch.slices.size();
  const bool sent = sender_.send(std::move(batch));
  batch = ElementBatch();
  batch.slices.reserve(slices);
  return sent;
}

ElementChannel collect_using(pipeline::ProgressReporter reporter, FilterPredicate filter) {
  auto [sender, receiver] = runtime::Channel<ElementBatch>::bounded(element_channel_capacity);
  // A provider counts a batch's elements as they are made and reports them
  // together, just before the batch is queued.
  return ElementChannel{ElementProvider(std::move(sender), std::move(filter), reporter.holding()),
                        std::move(receiver)};
}

}  // namespace vantory::core
