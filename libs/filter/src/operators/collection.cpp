/*
 * Implements starts_with, ends_with and contains for the rule operators. When both sides are
 * lists, elements are matched by partial_order equality, so an item element matches when the
 * operand element converts into its kind and compares equal. Otherwise each side is reduced to
 * text through TextOf, which views text as it is and converts anything else with to_text.
 */
#include "operators/collection.h"

#include "operators/order.h"
#include "value/conversion.h"

namespace vantory::filter::operators {

using value::Kind;
using value::Value;

namespace {

bool both_lists(const Value& item, const Value& operand) {
  return item.kind() == Kind::list && operand.kind() == Kind::list;
}

// Undetermined counts as unequal, and the operand is converted into the item's kind, so element
// int 1 equals operand text "1".
bool equal(const Value& item, const Value& operand) { return partial_order(item, operand) == Ordering::equal; }

// The text of a value; a text value is viewed rather than copied, since
// these tests run for every collected item against every rule.
class TextOf {
 public:
  explicit TextOf(const Value& v) {
    if (v.kind() == Kind::string) {
      view_ = v.as_string();
    } else {
      owned_ = value::to_text(v);
      view_ = owned_;
    }
  }
  // Copying is refused because view_ may point into owned_; a copy would keep pointing into the
  // source's buffer.
  TextOf(const TextOf&) = delete;
  TextOf& operator=(const TextOf&) = delete;
  std::string_view view() const noexcept { return view_; }

 private:
  std::string owned_;
  std::string_view view_;
};

}  // namespace

TestResult starts_with(const Value& item, const Value& operand) {
  if (!both_lists(item, operand)) {
    // A list meeting a non-list is compared as text: item [1,2,3] gives "1,2,3", which starts with
    // operand "1".
    return test_result(TextOf(item).view().starts_with(TextOf(operand).view()));
  }
  const Value::List& items = item.as_list();
  const Value::List& prefix = operand.as_list();
  // An empty prefix matches every list; a prefix longer than the item cannot match.
  if (prefix.size() > items.size()) return TestResult::false_;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (!equal(items[i], prefix[i])) return TestResult::false_;
  }
  return TestResult::true_;
}

TestResult ends_with(const Value& item, const Value& operand) {
  if (!both_lists(item, operand)) {
    return test_result(TextOf(item).view().ends_with(TextOf(operand).view()));
  }
  const Value::List& items = item.as_list();
  const Value::List& suffix = operand.as_list();
  if (suffix.size() > items.size()) return TestResult::false_;
  // Computed only after the size check, so the subtraction cannot wrap.
  const std::size_t offset = items.size() - suffix.size();
  for (std::size_t i = suffix.size(); i-- > 0;) {
    if (!equal(items[offset + i], suffix[i])) return TestResult::false_;
  }
  return TestResult::true_;
}

TestResult contains(const Value& item, const Value& operand) {
  if (item.kind() != Kind::list) {
    // A list operand against a non-list item is searched for as its comma-joined text.
    return test_result(TextOf(item).view().find(TextOf(operand).view()) != std::string_view::npos);
  }
  for (const Value& element : item.as_list()) {
    if (equal(element, operand)) return TestResult::true_;
  }
  return TestResult::false_;
}

}  // namespace vantory::filter::operators
