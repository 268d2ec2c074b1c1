/*
 * Evaluates an operator against an item and maps Operator to and from JSON as {"type": kind name,
 * "options": operand}. test views the owned operand once, then sends the ordering kinds through
 * partial_order and the text-or-list kinds to the collection functions.
 */
#include "vantory/filter/operators/operator.h"

#include "operators/collection.h"
#include "operators/order.h"

namespace vantory::filter::operators {

namespace json = util::json;
using util::Result;

TestResult Operator::test(const value::Value& item) const {
  // Viewed once per test; for a list operand this builds a fresh vector of element views.
  const value::Value operand_view = operand.view();
  const auto ordered = [&](Ordering wanted) {
    const Ordering o = partial_order(item, operand_view);
    // An undetermined ordering passes through as undetermined rather than false.
    return o == Ordering::undetermined ? TestResult::undetermined : test_result(o == wanted);
  };
  switch (kind) {
    case OperatorKind::equals: return ordered(Ordering::equal);
    case OperatorKind::greater_than: return ordered(Ordering::greater);
    case OperatorKind::less_than: return ordered(Ordering::less);
    case OperatorKind::starts_with: return operators::starts_with(item, operand_view);
    case OperatorKind::ends_with: return operators::ends_with(item, operand_view);
    case OperatorKind::contains: return operators::contains(item, operand_view);
  }
  // Reached only by a kind value outside the enumerators.
  return TestResult::undetermined;
}

Result<Operator, json::Error> from_json(const json::Value& v, json::Tag<Operator>) {
  static constexpr json::AdjacentlyTagged form{"Operator", "type", "options", operator_kind_names};
  return json::read_adjacently_tagged<Operator>(
      v, form, [](std::size_t tag, const json::Value& content) -> Result<Operator, json::Error> {
        // The tag is the index into operator_kind_names, so those names must stay in
        // OperatorKind's order; TRY returns early with the operand's read error.
        return Operator{static_cast<OperatorKind>(tag), TRY(json::read<value::ValueOwned>(content))};
      });
}

json::Value to_json(const Operator& op) {
  return json::write_tagged("type", operator_kind_names[static_cast<std::size_t>(op.kind)], "options",
                            value::to_json(op.operand));
}

}  // namespace vantory::filter::operators
