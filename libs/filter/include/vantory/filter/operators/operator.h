// Operator: one of six tests of an item value against a stored operand, and
// its JSON form {"type": kind name, "options": operand}.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "vantory/filter/operators/test_result.h"
#include "vantory/filter/value/value.h"
#include "vantory/filter/value/value_owned.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/result.h"

namespace vantory::filter::operators {

enum class OperatorKind : std::uint8_t {
  equals,
  greater_than,
  less_than,
  starts_with,
  ends_with,
  contains,
};

inline constexpr std::array<std::string_view, 6> operator_kind_names{"equals",      "greater_than", "less_than",
                                                                     "starts_with", "ends_with",    "contains"};

struct Operator {
  OperatorKind kind = OperatorKind::equals;
  value::ValueOwned operand;

  static Operator equals(value::ValueOwned v) { return {OperatorKind::equals, std::move(v)}; }
  static Operator greater_than(value::ValueOwned v) { return {OperatorKind::greater_than, std::move(v)}; }
  static Operator less_than(value::ValueOwned v) { return {OperatorKind::less_than, std::move(v)}; }
  static Operator starts_with(value::ValueOwned v) { return {OperatorKind::starts_with, std::move(v)}; }
  static Operator ends_with(value::ValueOwned v) { return {OperatorKind::ends_with, std::move(v)}; }
  static Operator contains(value::ValueOwned v) { return {OperatorKind::contains, std::move(v)}; }

  // Pure: views the operand afresh on every call, so one Operator serves
  // many threads at once.
  TestResult test(const value::Value& item) const;

  friend bool operator==(const Operator&, const Operator&) = default;
};

util::Result<Operator, util::json::Error> from_json(const util::json::Value& v, util::json::Tag<Operator>);
util::json::Value to_json(const Operator& op);

}  // namespace vantory::filter::operators
