// Value: a non-owning view of an item's field value or of a rule's operand,
// the form every comparison works on.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vantory/util/date_time.h"

namespace vantory::filter::value {

// The five kinds of value. The order is the tag order of the JSON form.
enum class Kind : std::uint8_t { string, int_, float_, date_time, list };

inline constexpr std::array<std::string_view, 5> kind_names{"string", "int", "float", "date_time", "list"};

class Value {
 public:
  // A list of views; the list itself is owned by the Value that holds it.
  using List = std::vector<Value>;

  Value(std::string_view s) noexcept : data_(s) {}
  Value(const char* s) noexcept : data_(std::string_view(s)) {}
  Value(const std::string& s) noexcept : data_(std::string_view(s)) {}
  // A view of a temporary would dangle at once.
  Value(std::string&&) = delete;
  // Unsigned numbers and booleans have no kind of their own; refuse them
  // rather than let them turn into floats.
  template <std::unsigned_integral U>
  Value(U) = delete;
  template <std::signed_integral I>
  Value(I i) noexcept : data_(std::in_place_index<1>, std::int64_t{i}) {}
  Value(double d) noexcept : data_(d) {}
  Value(util::DateTime t) noexcept : data_(t) {}
  Value(List list) noexcept : data_(std::move(list)) {}

  Kind kind() const noexcept { return static_cast<Kind>(data_.index()); }

  // Accessors for the matching kind; another kind is a programming error
  // (std::bad_variant_access).
  std::string_view as_string() const { return std::get<0>(data_); }
  std::int64_t as_int() const { return std::get<1>(data_); }
  double as_float() const { return std::get<2>(data_); }
  util::DateTime as_date_time() const { return std::get<3>(data_); }
  const List& as_list() const { return std::get<4>(data_); }

  // Structural; floats compare as IEEE numbers (NaN is unequal to itself).
  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::variant<std::string_view, std::int64_t, double, util::DateTime, List> data_;
};

}  // namespace vantory::filter::value
