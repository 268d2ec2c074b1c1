// Oneshot<T>: a channel for exactly one value, typically a reply.
//
// The receiver gets the value, or nullopt when the sender is dropped
// without sending. A send fails when the receiver is closed or gone.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "vantory/util/broken_invariant.h"

namespace vantory::runtime {

namespace detail {

template <class T>
struct OneshotState {
  std::mutex mutex;
  std::condition_variable_any changed;  // a value arrived, or the sender is gone
  std::optional<T> value;
  bool sender_gone = false;
  bool receiver_closed = false;
};

}  // namespace detail

template <class T>
struct Oneshot;
template <class T>
Oneshot<T> oneshot();

template <class T>
class OneshotSender {
 public:
  OneshotSender() = default;
  OneshotSender(OneshotSender&&) noexcept = default;
  OneshotSender& operator=(OneshotSender&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  OneshotSender(const OneshotSender&) = delete;
  OneshotSender& operator=(const OneshotSender&) = delete;
  ~OneshotSender() { release(); }

  // Delivers `value` and uses the sender up. False when the receiver is
  // closed or gone (the value is dropped).
  bool send(T value) {
    if (!state_) throw util::BrokenInvariant("send on a used or empty one-shot sender");
    auto state = std::move(state_);
    bool delivered;
    {
      std::lock_guard lock(state->mutex);
      delivered = !state->receiver_closed;
      if (delivered) state->value.emplace(std::move(value));
      state->sender_gone = true;
    }
    state->changed.notify_all();
    return delivered;
  }

  bool is_closed() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->receiver_closed;
  }

 private:
  friend Oneshot<T> oneshot<T>();
  explicit OneshotSender(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}

  void release() noexcept {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->sender_gone = true;
    }
    state_->changed.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
class OneshotReceiver {
 public:
  OneshotReceiver() = default;
  OneshotReceiver(OneshotReceiver&&) noexcept = default;
  OneshotReceiver& operator=(OneshotReceiver&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  OneshotReceiver(const OneshotReceiver&) = delete;
  OneshotReceiver& operator=(const OneshotReceiver&) = delete;
  ~OneshotReceiver() { release(); }

  // The value, waiting for it; nullopt when the sender went away without
  // one, the receiver was closed, or the value was already taken.
  std::optional<T> recv() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return ready(); });
    return take();
  }

  // As above; also nullopt when `stop` is requested while waiting.
  std::optional<T> recv(std::stop_token stop) {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    if (!state_->changed.wait(lock, stop, [&] { return ready(); })) return std::nullopt;
    return take();
  }

  // Refuses the value: a later send fails. A value sent before can still be
  // received; recv no longer waits.
  void close() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_closed = true;
  }

 private:
  friend Oneshot<T> oneshot<T>();
  explicit OneshotReceiver(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}

  bool ready() const { return state_->value.has_value() || state_->sender_gone || state_->receiver_closed; }

  std::optional<T> take() {
    std::optional<T> value = std::move(state_->value);
    state_->value.reset();
    return value;
  }

  void release() noexcept {
    if (!state_) return;
    std::optional<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_closed = true;
      dropped.swap(state_->value);
    }
    state_.reset();
  }

  std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
struct Oneshot {
  OneshotSender<T> sender;
  OneshotReceiver<T> receiver;
};

// Both ends of a new one-shot channel: `auto [tx, rx] = oneshot<int>();`
template <class T>
Oneshot<T> oneshot() {
  auto state = std::make_shared<detail::OneshotState<T>>();
  return Oneshot<T>{OneshotSender<T>(state), OneshotReceiver<T>(std::move(state))};
}

}  // namespace vantory::runtime
