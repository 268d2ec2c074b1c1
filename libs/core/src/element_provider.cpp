#include "element_provider.h"

namespace vantory::core {

bool ElementProvider::send_result(std::vector<DataSourceElement> elements) const {
  for (DataSourceElement& element : elements) {
    reporter_.completed_unit();
    if (!sender_.send(std::move(element))) return false;
  }
  return true;
}

ElementChannel collect_using(pipeline::ProgressReporter reporter, FilterPredicate filter) {
  auto [sender, receiver] = runtime::Channel<DataSourceElement>::bounded(element_channel_capacity);
  return ElementChannel{ElementProvider(std::move(sender), std::move(filter), std::move(reporter)),
                        std::move(receiver)};
}

}  // namespace vantory::core
