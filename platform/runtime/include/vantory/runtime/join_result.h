// The outcome of waiting for a task: its value, or a JoinError.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "vantory/runtime/join_error.h"

namespace vantory::runtime {

namespace detail {
template <class T>
class Task;
}

// Index 0 of `state_` holds the value and index 1 the JoinError; only Task<T> can build one,
// through `success` or `failure`, so each result holds exactly one of the two.
template <class T>
class [[nodiscard]] JoinResult {
 public:
  bool has_value() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  // The value; on a failed task this rethrows its exception, on a cancelled
  // one it throws the JoinError.
  T& value() & {
    // `check` throws before std::get can meet the wrong alternative, so value() never reports a
    // bad variant access.
    check();
    return std::get<0>(state_);
  }
  const T& value() const& {
    check();
    return std::get<0>(state_);
  }
  T&& value() && {
    check();
    // Getting from the moved variant gives an rvalue reference, so callers can move the value out,
    // as run_ordered does with `std::move(*outcome).value()`.
    return std::get<0>(std::move(state_));
  }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  // std::move(*this) picks the && overload of value, so the dereferenced value can be moved out
  // too.
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Precondition: !has_value().
  const JoinError& error() const { return std::get<1>(state_); }

 private:
  friend class detail::Task<T>;
  static JoinResult success(T value) { return JoinResult(std::in_place_index<0>, std::move(value)); }
  static JoinResult failure(JoinError error) { return JoinResult(std::in_place_index<1>, std::move(error)); }

  // The index tag picks which alternative the variant builds from `content`.
  template <std::size_t I, class U>
  JoinResult(std::in_place_index_t<I> index, U&& content) : state_(index, std::forward<U>(content)) {}
  void check() const {
    if (!has_value()) error().rethrow();
  }
  std::variant<T, JoinError> state_;
};

// With no value to hold, an empty `error_` is what marks success.
template <>
class [[nodiscard]] JoinResult<void> {
 public:
  bool has_value() const noexcept { return !error_.has_value(); }
  explicit operator bool() const noexcept { return has_value(); }
  void value() const {
    if (error_) error_->rethrow();
  }
  // Precondition: !has_value().
  const JoinError& error() const { return *error_; }

 private:
  friend class detail::Task<void>;
  static JoinResult success() { return JoinResult(); }
  static JoinResult failure(JoinError error) { return JoinResult(std::move(error)); }

  JoinResult() = default;
  explicit JoinResult(JoinError error) : error_(std::move(error)) {}
  std::optional<JoinError> error_;
};

}  // namespace vantory::runtime
