// Foreign errors (I/O, SQLite, URL and date-time parsers, the task runtime,
// ...) appear in the program's error JSON as their display text.
#pragma once

#include <concepts>
#include <string>
#include <system_error>

#include "vantory/util/json/value.h"

namespace vantory::util::json {

template <class E>
concept HasToString = requires(const E& e) {
  { e.to_string() } -> std::convertible_to<std::string>;
};

template <class E>
concept HasWhat = requires(const E& e) {
  { e.what() } -> std::convertible_to<std::string>;
};

template <class E>
std::string display_text(const E& e) {
  if constexpr (std::is_convertible_v<const E&, std::string>) {
    return std::string(e);
  } else if constexpr (std::is_same_v<E, std::error_code>) {
    return e.message();
  } else if constexpr (HasToString<E>) {
    return e.to_string();
  } else {
    static_assert(HasWhat<E>, "a foreign error needs a display text");
    return e.what();
  }
}

// The display text of `e` as a JSON string.
template <class E>
Value serialize_as_string(const E& e) {
  return Value(display_text(e));
}

}  // namespace vantory::util::json
