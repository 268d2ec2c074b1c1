#include "vantory/password_manager/row_receiver.h"

#include "detail/consumer_progress.h"

namespace vantory::password_manager {

using detail::ConsumerProgress;

RowReceiver::RowReceiver(runtime::Receiver<ExportRow> receiver, std::shared_ptr<ConsumerProgress> progress)
    : receiver_(std::move(receiver)), progress_(std::move(progress)) {}

RowReceiver& RowReceiver::operator=(RowReceiver&& other) noexcept {
  if (this != &other) {
    stopped_early();
    receiver_ = std::move(other.receiver_);
    progress_ = std::move(other.progress_);
  }
  return *this;
}

RowReceiver::~RowReceiver() { stopped_early(); }

std::optional<ExportRow> RowReceiver::recv() {
  auto row = receiver_.recv();
  if (!row && progress_) progress_->settle(ConsumerProgress::State::saw_end);
  return row;
}

std::optional<ExportRow> RowReceiver::recv(std::stop_token stop) {
  auto row = receiver_.recv(stop);
  // Without a row and without a stop, the queue is closed and drained.
  if (!row && progress_ && !stop.stop_requested()) progress_->settle(ConsumerProgress::State::saw_end);
  return row;
}

void RowReceiver::close() {
  stopped_early();
  receiver_.close();
}

void RowReceiver::stopped_early() noexcept {
  if (progress_) progress_->settle(ConsumerProgress::State::stopped_early);
}

}  // namespace vantory::password_manager
