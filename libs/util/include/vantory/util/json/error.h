// The JSON reader's error: one message, and the position of the culprit
// when the value was read from text.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vantory/util/json/value.h"

namespace vantory::util::json {

class Error {
 public:
  explicit Error(std::string message, Position position = {}) : message_(std::move(message)), position_(position) {}

  // The message alone, without position.
  const std::string& message() const noexcept { return message_; }
  Position position() const noexcept { return position_; }
  // "<message> at line L column C" when the position is known.
  std::string to_string() const;

  // Keeps an existing position; sets one where none is known yet.
  Error&& at(Position p) &&;

  static Error missing_field(std::string_view key, Position p = {});
  static Error duplicate_field(std::string_view key, Position p = {});
  static Error unknown_variant(std::string_view given, std::span<const std::string_view> expected, Position p = {});
  static Error invalid_type(const Value& found, std::string_view expected);
  static Error invalid_value(const Value& found, std::string_view expected);
  static Error invalid_length(std::size_t length, std::string_view expected, Position p = {});
  static Error custom(std::string message, Position p = {});

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::string message_;
  Position position_;
};

// How the messages describe a value they did not expect. Strings are never
// quoted: a password in the wrong place must not reach an error text.
std::string describe(const Value& v);

}  // namespace vantory::util::json
