// ValueOwned: the operand a rule stores, owning its data, and its JSON form
// {"type": kind name, "value": content}.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vantory/filter/value/value.h"
#include "vantory/util/date_time.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/result.h"

namespace vantory::filter::value {

class ValueOwned {
 public:
  using List = std::vector<ValueOwned>;

  ValueOwned() = default;  // the empty text
  ValueOwned(std::string s) noexcept : data_(std::move(s)) {}
  ValueOwned(std::string_view s) : data_(std::string(s)) {}
  ValueOwned(const char* s) : data_(std::string(s)) {}
  // Unsigned numbers and booleans have no kind of their own; refuse them
  // rather than let them turn into floats.
  template <std::unsigned_integral U>
  ValueOwned(U) = delete;
  template <std::signed_integral I>
  ValueOwned(I i) noexcept : data_(std::in_place_index<1>, std::int64_t{i}) {}
  ValueOwned(double d) noexcept : data_(d) {}
  ValueOwned(util::DateTime t) noexcept : data_(t) {}
  ValueOwned(List list) noexcept : data_(std::move(list)) {}

  Kind kind() const noexcept { return static_cast<Kind>(data_.index()); }

  const std::string& as_string() const { return std::get<0>(data_); }
  std::int64_t as_int() const { return std::get<1>(data_); }
  double as_float() const { return std::get<2>(data_); }
  util::DateTime as_date_time() const { return std::get<3>(data_); }
  const List& as_list() const { return std::get<4>(data_); }

  // A view of this operand; a list gets a fresh list of views, element by
  // element, which lives as long as the returned Value.
  Value view() const;

  // Structural; floats compare as IEEE numbers (0.0 == -0.0, NaN != NaN).
  friend bool operator==(const ValueOwned&, const ValueOwned&) = default;

 private:
  std::variant<std::string, std::int64_t, double, util::DateTime, List> data_;
};

// Reading refuses what could not be written back: a "float" must be a finite
// JSON number (null, the writer's form of NaN and the infinities, is refused).
util::Result<ValueOwned, util::json::Error> from_json(const util::json::Value& v, util::json::Tag<ValueOwned>);
// Floats in the writer's shortest form (non-finite ones as null), date-times
// in UTC ending in "Z".
util::json::Value to_json(const ValueOwned& value);

}  // namespace vantory::filter::value
