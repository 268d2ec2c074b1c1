// Result<T, E>: the value of a fallible operation, or its error.
//
// g++ 12 has no std::expected, so this is the project's one result type. A
// function returns `Err(e)` to fail and a plain value to succeed; `TRY(expr)`
// unwraps a result or returns its error early (the error converts to the
// caller's error type when that type is constructible from it).
#pragma once

#include <cassert>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "vantory/util/broken_invariant.h"

namespace vantory::util {

template <class E>
struct [[nodiscard]] Err {
  E error;
};
template <class E>
Err(E) -> Err<E>;

// Thrown when a caller takes the value of a failed result (or the error of a
// successful one): a programming error, never an expected path.
class BadResultAccess : public BrokenInvariant {
 public:
  explicit BadResultAccess(const char* what) : BrokenInvariant(what) {}
};

template <class T, class E>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  template <class U = T>
  requires std::is_constructible_v<T, U&&> &&
      (!std::is_same_v<std::remove_cvref_t<U>, Result>)&&(!std::is_same_v<std::remove_cvref_t<U>, std::in_place_t>)
          Result(U&& value)
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}

  template <class... Args>
  explicit Result(std::in_place_t, Args&&... args) : state_(std::in_place_index<0>, std::forward<Args>(args)...) {}

  template <class G>
  requires std::is_constructible_v<E, G&&> Result(Err<G> err) : state_(std::in_place_index<1>, std::move(err.error)) {}

  bool has_value() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  T& value() & {
    check_value();
    return std::get<0>(state_);
  }
  const T& value() const& {
    check_value();
    return std::get<0>(state_);
  }
  T&& value() && {
    check_value();
    return std::get<0>(std::move(state_));
  }

  E& error() & {
    check_error();
    return std::get<1>(state_);
  }
  const E& error() const& {
    check_error();
    return std::get<1>(state_);
  }
  E&& error() && {
    check_error();
    return std::get<1>(std::move(state_));
  }

  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }

  template <class U>
  T value_or(U&& fallback) const& {
    return has_value() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
  }

  // The error, ready to be returned from a function with another result type.
  Err<E> take_err() && { return Err<E>{std::move(error())}; }

  // Applies f to the error; the value passes through.
  template <class F>
  auto map_error(F&& f) && -> Result<T, std::invoke_result_t<F, E&&>> {
    if (has_value()) return std::move(*this).value();
    return Err{std::forward<F>(f)(std::move(*this).error())};
  }

  friend bool operator==(const Result& a, const Result& b) = default;

 private:
  void check_value() const {
    if (!has_value()) throw BadResultAccess("value() of a failed Result");
  }
  void check_error() const {
    if (has_value()) throw BadResultAccess("error() of a successful Result");
  }
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  template <class G>
  requires std::is_constructible_v<E, G&&> Result(Err<G> err) : error_(std::in_place, std::move(err.error)) {}

  bool has_value() const noexcept { return !error_.has_value(); }
  explicit operator bool() const noexcept { return has_value(); }
  void value() const {
    if (error_) throw BadResultAccess("value() of a failed Result");
  }
  E& error() & {
    check_error();
    return *error_;
  }
  const E& error() const& {
    check_error();
    return *error_;
  }
  E&& error() && {
    check_error();
    return std::move(*error_);
  }
  Err<E> take_err() && { return Err<E>{std::move(error())}; }

  template <class F>
  auto map_error(F&& f) && -> Result<void, std::invoke_result_t<F, E&&>> {
    if (has_value()) return {};
    return Err{std::forward<F>(f)(std::move(*this).error())};
  }

  friend bool operator==(const Result& a, const Result& b) = default;

 private:
  void check_error() const {
    if (!error_) throw BadResultAccess("error() of a successful Result");
  }
  std::optional<E> error_;
};

// An empty success for Result<void, E>.
inline constexpr struct Ok {
  template <class E>
  operator Result<void, E>() const {
    return {};
  }
} ok{};

}  // namespace vantory::util

namespace vantory {
// Used everywhere in the program.
using util::Err;
using util::ok;
using util::Result;
}  // namespace vantory

// Unwraps a Result, or returns its error from the enclosing function.
#define TRY(...)                                                                            \
  ({                                                                                        \
    auto&& vantory_try_result_ = (__VA_ARGS__);                                             \
    if (!vantory_try_result_.has_value()) return std::move(vantory_try_result_).take_err(); \
    std::move(vantory_try_result_).value();                                                 \
  })
