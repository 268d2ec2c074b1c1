#include "element_provider.h"

#include "vantory/util/broken_invariant.h"

namespace vantory::core {

bool ElementProvider::hand_over(ElementBatch elements) const {
  // Every element is counted before it is queued.
  reporter_.flush();
  // Ignored items leave nothing to send, but a collector must still learn
  // that nobody wants its elements any more.
  if (elements.empty()) return !sender_.is_closed();
  return sender_.send(std::move(elements));
}

ElementChannel collect_using(pipeline::ProgressReporter reporter, FilterPredicate filter,
                             std::shared_ptr<AnswerAllowance> allowance, std::uint64_t expected_elements) {
  if (!allowance) throw util::BrokenInvariant("Expected the run's answer allowance");
  auto [sender, receiver] = runtime::Channel<ElementBatch>::bounded(element_channel_capacity);
  // A provider counts a batch's elements as they are made and reports them
  // together, just before the batch is queued.
  return ElementChannel{ElementProvider(std::move(sender), std::move(filter), reporter.holding(), std::move(allowance),
                                        expected_elements),
                        std::move(receiver)};
}

}  // namespace vantory::core
