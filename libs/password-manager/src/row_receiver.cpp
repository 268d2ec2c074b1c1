#include "vantory/password_manager/row_receiver.h"

#include "detail/consumer_progress.h"

#include <iterator>
#include <utility>

namespace vantory::password_manager {

using detail::ConsumerProgress;

RowReceiver::RowReceiver(runtime::Receiver<ExportRows> receiver, std::shared_ptr<ConsumerProgress> progress,
                         runtime::Sender<ExportRows> spares)
    : receiver_(std::move(receiver)), progress_(std::move(progress)), spares_(std::move(spares)) {}

RowReceiver& RowReceiver::operator=(RowReceiver&& other) noexcept {
  if (this != &other) {
    stopped_early();
    receiver_ = std::move(other.receiver_);
    progress_ = std::move(other.progress_);
    spares_ = std::move(other.spares_);
    batch_ = std::move(other.batch_);
    next_ = std::exchange(other.next_, 0);
  }
  return *this;
}

RowReceiver::~RowReceiver() { stopped_early(); }

std::optional<ExportRow> RowReceiver::take() {
  if (next_ == batch_.size()) return std::nullopt;
  std::optional<ExportRow> row(std::move(batch_[next_++]));
  if (next_ == batch_.size()) {
    batch_.clear();
    next_ = 0;
  }
  return row;
}

std::optional<ExportRow> RowReceiver::recv() {
  if (auto row = take()) return row;
  if (auto batch = receiver_.recv()) {
    batch_ = std::move(*batch);
    return take();
  }
  if (progress_) progress_->settle(ConsumerProgress::State::saw_end);
  return std::nullopt;
}

std::optional<ExportRow> RowReceiver::recv(std::stop_token stop) {
  if (auto row = take()) return row;
  if (auto batch = receiver_.recv(stop)) {
    batch_ = std::move(*batch);
    return take();
  }
  // Without a row and without a stop, the queue is closed and drained.
  if (progress_ && !stop.stop_requested()) progress_->settle(ConsumerProgress::State::saw_end);
  return std::nullopt;
}

std::optional<ExportRows> RowReceiver::recv_batch() {
  if (next_ != batch_.size()) {
    ExportRows rest(std::make_move_iterator(batch_.begin() + static_cast<std::ptrdiff_t>(next_)),
                    std::make_move_iterator(batch_.end()));
    batch_.clear();
    next_ = 0;
    return rest;
  }
  if (auto batch = receiver_.recv()) return batch;
  if (progress_) progress_->settle(ConsumerProgress::State::saw_end);
  return std::nullopt;
}

void RowReceiver::recycle(ExportRows rows) {
  rows.clear();
  (void)spares_.try_send(std::move(rows));
}

void RowReceiver::close() {
  stopped_early();
  receiver_.close();
}

void RowReceiver::stopped_early() noexcept {
  if (progress_) progress_->settle(ConsumerProgress::State::stopped_early);
}

}  // namespace vantory::password_manager
