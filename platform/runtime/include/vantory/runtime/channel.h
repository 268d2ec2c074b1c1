// Channel<T>: many senders, one receiver, bounded or unbounded.
//
// Copies of a Sender share one count; the channel is closed for the
// receiver when the last of them is gone, and `recv` answers "closed"
// (nullopt) once the buffered items are drained. When the receiver is
// closed or destroyed, every blocked and every later `send` fails at once:
// that is how a producer learns to stop, so none is ever left blocked.
//
// Runs: a channel of many small items that follow a pattern (progress
// counts) keeps consecutive items as one queued run when RunTraits<T> is
// specialised. A send that continues the last queued run only extends it:
// it never waits for room and never wakes a receiver that is awake. The
// receiver takes a whole run at once and hands its items out one by one
// without touching the channel; when nothing is queued it lingers briefly
// before it asks to be woken, so a producer that is slower than its
// consumer is not made to wake it for every item.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

#include "vantory/util/broken_invariant.h"

namespace vantory::runtime {

// Specialise for T to keep consecutive items as runs:
//   using Run = ...;                        several items in a row
//   static Run single(T item);
//   static bool extend(Run& run, const T& item);  item continues run: run grows
//   static T take_front(Run& run);          the first item; the run loses it
//   static bool empty(const Run& run);
//   static bool join(Run& run, Run&& next); next continues run: run grows
//                                           (next is left whole when false)
template <class T>
struct RunTraits;

template <class T>
concept Runs = requires {
  typename RunTraits<T>::Run;
};

namespace detail {

template <class T>
struct QueuedOf {
  using type = T;
};
template <Runs T>
struct QueuedOf<T> {
  using type = typename RunTraits<T>::Run;
};
template <class T>
using Queued = typename QueuedOf<T>::type;

struct NoRun {};

// How long a receiver of runs waits for more before it asks to be woken.
inline constexpr std::chrono::microseconds run_linger{500};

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
  std::deque<Queued<T>> items;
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
  static TrySendResult refused(TrySendStatus why, T value) { return TrySendResult(why, std::move(value)); }
  TrySendResult(TrySendStatus status, std::optional<T> value) : status_(status), value_(std::move(value)) {}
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
    auto make = [&]() -> T { return std::move(value); };
    return deliver(make, nullptr);
  }

  // As above; also false when `stop` is requested while waiting for room.
  bool send(T value, std::stop_token stop) const {
    auto make = [&]() -> T { return std::move(value); };
    return deliver(make, &stop);
  }

  // Queues the item that `make()` returns. `make` runs with the channel
  // locked and only while the receiver is there (for a channel without runs,
  // once there is room), so the items of concurrent senders are made in the
  // order in which they are queued: counts made so continue one run.
  template <class Make>
  bool send_made(Make&& make) const {
    return deliver(make, nullptr);
  }
  template <class Make>
  bool send_made(Make&& make, std::stop_token stop) const {
    return deliver(make, &stop);
  }

  // For a channel of runs: queues the run of items that `make()` returns,
  // made as send_made makes an item; it joins the last queued run when it
  // continues it. Many items, one hand-off.
  template <class Make>
  requires Runs<T>
  bool send_run_made(Make&& make) const { return deliver_run(make, nullptr); }
  template <class Make>
  requires Runs<T>
  bool send_run_made(Make&& make, std::stop_token stop) const { return deliver_run(make, &stop); }

  // Queues `value` only when it can be done without waiting.
  TrySendResult<T> try_send(T value) const {
    if (!state_) return TrySendResult<T>::refused(TrySendStatus::closed, std::move(value));
    std::unique_lock lock(state_->mutex);
    if (state_->receiver_closed) {
      return TrySendResult<T>::refused(TrySendStatus::closed, std::move(value));
    }
    if constexpr (Runs<T>) {
      if (!state_->items.empty() && RunTraits<T>::extend(state_->items.back(), value)) {
        state_->wake_readers();
        return TrySendResult<T>::sent();
      }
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

  template <class Make>
  bool deliver(Make& make, const std::stop_token* stop) const {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    if constexpr (Runs<T>) {
      if (state_->receiver_closed) return false;
      T value = make();
      // Continuing the last run needs no room.
      if (!state_->items.empty() && RunTraits<T>::extend(state_->items.back(), value)) {
        state_->wake_readers();
        return true;
      }
      if (!wait_for_room(lock, stop)) return false;
      return push(std::move(lock), std::move(value));
    } else {
      if (!wait_for_room(lock, stop)) return false;
      if (state_->receiver_closed) return false;
      return push(std::move(lock), make());
    }
  }

  template <class Make>
  bool deliver_run(Make& make, const std::stop_token* stop) const {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    if (state_->receiver_closed) return false;
    detail::Queued<T> run = make();
    if (!state_->items.empty() && RunTraits<T>::join(state_->items.back(), std::move(run))) {
      state_->wake_readers();
      return true;
    }
    if (!wait_for_room(lock, stop)) return false;
    if (state_->receiver_closed) return false;
    // join above took the run only if it answered true.
    state_->items.push_back(std::move(run));  // NOLINT(bugprone-use-after-move)
    state_->wake_readers();
    return true;
  }

  // False when `stop` was requested first.
  bool wait_for_room(std::unique_lock<std::mutex>& lock, const std::stop_token* stop) const {
    auto room = [&] { return state_->receiver_closed || !state_->full(); };
    // A full channel of runs has a receiver that is behind: watching it
    // would not help.
    if constexpr (!Runs<T>) detail::spin_until(lock, state_->changes, room);
    if (room()) return true;
    ++state_->writers_sleeping;
    bool has_room = true;
    if (stop) {
      has_room = state_->writable.wait(lock, *stop, room);
    } else {
      state_->writable.wait(lock, room);
    }
    --state_->writers_sleeping;
    return has_room;
  }

  bool push([[maybe_unused]] std::unique_lock<std::mutex> lock, T&& value) const {
    if (state_->receiver_closed) return false;
    if constexpr (Runs<T>) {
      state_->items.push_back(RunTraits<T>::single(std::move(value)));
    } else {
      state_->items.push_back(std::move(value));
    }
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
      taken_ = std::move(other.taken_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { release(); }

  // The next item, waiting for one; nullopt once the channel is closed and
  // drained.
  std::optional<T> recv() { return receive(nullptr); }

  // As above; also nullopt when `stop` is requested while waiting (no item
  // is lost: a later recv still gets it).
  std::optional<T> recv(std::stop_token stop) { return receive(&stop); }

  // The next item when one is queued, else nullopt at once.
  std::optional<T> try_recv() {
    if (!state_) return std::nullopt;
    if constexpr (Runs<T>) {
      if (taken_ && !RunTraits<T>::empty(*taken_)) return RunTraits<T>::take_front(*taken_);
    }
    std::unique_lock lock(state_->mutex);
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

  bool ready() const { return !state_->items.empty() || state_->senders == 0 || state_->receiver_closed; }

  std::optional<T> receive(const std::stop_token* stop) {
    if (!state_) return std::nullopt;
    if constexpr (Runs<T>) {
      if (taken_ && !RunTraits<T>::empty(*taken_)) return RunTraits<T>::take_front(*taken_);
    }
    std::unique_lock lock(state_->mutex);
    auto is_ready = [&] { return ready(); };
    if constexpr (Runs<T>) {
      // Lingers without asking to be woken: the runs grow meanwhile, and the
      // senders go on without a wake-up call for each item.
      if (!ready()) {
        if (stop) {
          state_->readable.wait_for(lock, *stop, detail::run_linger, is_ready);
        } else {
          state_->readable.wait_for(lock, detail::run_linger, is_ready);
        }
      }
    } else {
      detail::spin_until(lock, state_->changes, is_ready);
    }
    if (!ready()) {
      ++state_->readers_sleeping;
      bool got = true;
      if (stop) {
        got = state_->readable.wait(lock, *stop, is_ready);
      } else {
        state_->readable.wait(lock, is_ready);
      }
      --state_->readers_sleeping;
      if (!got) return std::nullopt;
    }
    return pop(std::move(lock));
  }

  std::optional<T> pop(std::unique_lock<std::mutex> lock) {
    if (state_->items.empty()) return std::nullopt;
    if constexpr (Runs<T>) {
      // The whole run: its items are handed out without the lock.
      taken_.emplace(std::move(state_->items.front()));
      state_->items.pop_front();
      if (state_->capacity != 0) state_->wake_writers();
      lock.unlock();
      return RunTraits<T>::take_front(*taken_);
    } else {
      std::optional<T> item(std::move(state_->items.front()));
      state_->items.pop_front();
      if (state_->capacity != 0) state_->wake_writers();
      return item;
    }
  }

  void release() noexcept {
    if (!state_) return;
    std::deque<detail::Queued<T>> dropped;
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
    if constexpr (Runs<T>) taken_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
  // The run being handed out (channels of runs only).
  [[no_unique_address]] std::conditional_t<Runs<T>, std::optional<detail::Queued<T>>, detail::NoRun> taken_;
};

// Both ends of a new channel: `auto [tx, rx] = Channel<int>::bounded(10);`
template <class T>
struct Channel {
  Sender<T> sender;
  Receiver<T> receiver;

  // At most `capacity` (> 0) items wait; a send waits for room.
  static Channel bounded(std::size_t capacity) {
    if (capacity == 0) throw util::BrokenInvariant("a bounded channel needs room for an item");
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
