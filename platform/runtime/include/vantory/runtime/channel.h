// Channel<T>: many senders, one receiver, bounded or unbounded.
//
// Copies of a Sender share one count; the channel is closed for the
// receiver when the last of them is gone, and `recv` answers "closed"
// (nullopt) once the buffered items are drained. When the receiver is
// closed or destroyed, every blocked and every later `send` fails at once:
// that is how a producer learns to stop, so none is ever left blocked.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <thread>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <utility>

namespace vantory::runtime {

namespace detail {

// A waiter first watches the channel for a short while before it sleeps: a
// producer and a consumer that keep pace with each other then hand items
// over without a wake-up system call for each one. It watches an atomic
// change counter, pausing the CPU at first and then giving up its time
// slice, so a producer on the same core gets to run.
inline constexpr int pause_rounds = 8;
inline constexpr int watch_rounds = 64;
inline constexpr int pauses_per_round = 64;

inline void cpu_relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

template <class Lock, class Ready>
void spin_until(Lock& lock, const std::atomic<std::uint32_t>& changes, Ready&& ready) {
  for (int round = 0; round < watch_rounds && !ready(); ++round) {
    const std::uint32_t seen = changes.load(std::memory_order_relaxed);
    lock.unlock();
    if (round < pause_rounds) {
      for (int i = 0; i < pauses_per_round && changes.load(std::memory_order_acquire) == seen; ++i) cpu_relax();
    } else if (changes.load(std::memory_order_acquire) == seen) {
      std::this_thread::yield();
    }
    lock.lock();
  }
}

template <class T>
struct ChannelState {
  explicit ChannelState(std::size_t bound) : capacity(bound) {}

  bool full() const { return capacity != 0 && items.size() >= capacity; }

  // Tells watchers that something changed, and wakes sleepers (only when
  // there are any: a notify costs a lock even then).
  void wake_readers() {
    changes.fetch_add(1, std::memory_order_release);
    if (readers_sleeping) readable.notify_all();
  }
  void wake_writers() {
    changes.fetch_add(1, std::memory_order_release);
    if (writers_sleeping) writable.notify_all();
  }

  std::mutex mutex;
  // Waits use stop tokens, hence the _any variants; every change is
  // announced with notify_all so a waiter that gave up cannot swallow it.
  std::condition_variable_any readable;  // an item arrived, or the senders are gone
  std::condition_variable_any writable;  // room appeared, or the receiver is gone
  std::deque<T> items;
  const std::size_t capacity;  // 0: unbounded
  std::size_t senders = 1;
  bool receiver_closed = false;
  std::size_t readers_sleeping = 0;  // guarded by mutex, like everything but `changes`
  std::size_t writers_sleeping = 0;
  std::atomic<std::uint32_t> changes{0};
};

}  // namespace detail

enum class TrySendStatus { sent, full, closed };

// The answer of try_send; a value that was not sent is handed back.
template <class T>
class Sender;

template <class T>
class [[nodiscard]] TrySendResult {
 public:
  TrySendStatus status() const noexcept { return status_; }
  explicit operator bool() const noexcept { return status_ == TrySendStatus::sent; }
  bool is_full() const noexcept { return status_ == TrySendStatus::full; }
  bool is_closed() const noexcept { return status_ == TrySendStatus::closed; }
  // Precondition: not sent.
  T take_back() { return std::move(*value_); }

 private:
  friend class Sender<T>;
  static TrySendResult sent() { return TrySendResult(TrySendStatus::sent, std::nullopt); }
  static TrySendResult refused(TrySendStatus why, T value) {
    return TrySendResult(why, std::move(value));
  }
  TrySendResult(TrySendStatus status, std::optional<T> value)
      : status_(status), value_(std::move(value)) {}
  TrySendStatus status_;
  std::optional<T> value_;
};

template <class T>
struct Channel;

template <class T>
class Sender {
 public:
  Sender() = default;  // connected to nothing; every send fails
  Sender(const Sender& other) : state_(other.state_) {
    if (state_) {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
  }
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(const Sender& other) {
    if (this != &other) *this = Sender(other);
    return *this;
  }
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Sender() { release(); }

  // Queues `value`, waiting while a bounded channel is full. False when the
  // receiver is closed or gone (the value is dropped).
  bool send(T value) const {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    auto room = [&] { return state_->receiver_closed || !state_->full(); };
    detail::spin_until(lock, state_->changes, room);
    if (!room()) {
      ++state_->writers_sleeping;
      state_->writable.wait(lock, room);
      --state_->writers_sleeping;
    }
    return push(std::move(lock), std::move(value));
  }

  // As above; also false when `stop` is requested while waiting for room.
  bool send(T value, std::stop_token stop) const {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    auto room = [&] { return state_->receiver_closed || !state_->full(); };
    detail::spin_until(lock, state_->changes, room);
    if (!room()) {
      ++state_->writers_sleeping;
      const bool has_room = state_->writable.wait(lock, stop, room);
      --state_->writers_sleeping;
      if (!has_room) return false;
    }
    return push(std::move(lock), std::move(value));
  }

  // Queues `value` only when it can be done without waiting.
  TrySendResult<T> try_send(T value) const {
    if (!state_) return TrySendResult<T>::refused(TrySendStatus::closed, std::move(value));
    std::unique_lock lock(state_->mutex);
    if (state_->receiver_closed) {
      return TrySendResult<T>::refused(TrySendStatus::closed, std::move(value));
    }
    if (state_->full()) return TrySendResult<T>::refused(TrySendStatus::full, std::move(value));
    push(std::move(lock), std::move(value));
    return TrySendResult<T>::sent();
  }

  // True once the receiver is closed or gone: sending is pointless.
  bool is_closed() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->receiver_closed;
  }

 private:
  friend struct Channel<T>;
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  bool push([[maybe_unused]] std::unique_lock<std::mutex> lock, T&& value) const {
    if (state_->receiver_closed) return false;
    state_->items.push_back(std::move(value));
    state_->wake_readers();
    return true;
  }

  void release() noexcept {
    if (!state_) return;
    bool last;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) {
      state_->changes.fetch_add(1, std::memory_order_release);
      state_->readable.notify_all();  // rare: no need to count sleepers
    }
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;  // connected to nothing; recv answers closed
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { release(); }

  // The next item, waiting for one; nullopt once the channel is closed and
  // drained.
  std::optional<T> recv() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    auto is_ready = [&] { return ready(); };
    detail::spin_until(lock, state_->changes, is_ready);
    if (!ready()) {
      ++state_->readers_sleeping;
      state_->readable.wait(lock, is_ready);
      --state_->readers_sleeping;
    }
    return pop(std::move(lock));
  }

  // As above; also nullopt when `stop` is requested while waiting (no item
  // is lost: a later recv still gets it).
  std::optional<T> recv(std::stop_token stop) {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    auto is_ready = [&] { return ready(); };
    detail::spin_until(lock, state_->changes, is_ready);
    if (!ready()) {
      ++state_->readers_sleeping;
      const bool got = state_->readable.wait(lock, stop, is_ready);
      --state_->readers_sleeping;
      if (!got) return std::nullopt;
    }
    return pop(std::move(lock));
  }

  // Refuses further items: blocked and later sends fail at once. What is
  // already buffered can still be received.
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_closed = true;
    }
    state_->changes.fetch_add(1, std::memory_order_release);
    state_->writable.notify_all();
  }

 private:
  friend struct Channel<T>;
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  bool ready() const {
    return !state_->items.empty() || state_->senders == 0 || state_->receiver_closed;
  }

  std::optional<T> pop([[maybe_unused]] std::unique_lock<std::mutex> lock) {
    if (state_->items.empty()) return std::nullopt;
    std::optional<T> item(std::move(state_->items.front()));
    state_->items.pop_front();
    if (state_->capacity != 0) state_->wake_writers();
    return item;
  }

  void release() noexcept {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_closed = true;
      dropped.swap(state_->items);
    }
    state_->changes.fetch_add(1, std::memory_order_release);
    state_->writable.notify_all();
    state_.reset();
    // Buffered items die here, not when the last sender goes: an item may
    // hold the sending end of someone's reply, who must learn now.
    dropped.clear();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

// Both ends of a new channel: `auto [tx, rx] = Channel<int>::bounded(10);`
template <class T>
struct Channel {
  Sender<T> sender;
  Receiver<T> receiver;

  // At most `capacity` (> 0) items wait; a send waits for room.
  static Channel bounded(std::size_t capacity) {
    if (capacity == 0) throw std::invalid_argument("a bounded channel needs room for an item");
    return make(capacity);
  }
  // A send never waits.
  static Channel unbounded() { return make(0); }

 private:
  static Channel make(std::size_t capacity) {
    auto state = std::make_shared<detail::ChannelState<T>>(capacity);
    return Channel{Sender<T>(state), Receiver<T>(std::move(state))};
  }
};

}  // namespace vantory::runtime
