/*
 * Orders an item value against an operand. Values of one kind compare directly; otherwise the
 * operand is converted into the item's kind, and a failed conversion, a NaN or a list meeting a
 * non-list gives undetermined. Lists compare element by element under the same rules, recursively.
 */
#include "operators/order.h"

#include <cmath>

#include "value/conversion.h"

namespace vantory::filter::operators {

using value::Kind;
using value::Value;

namespace {

// Needs only operator<; neither less nor greater means equal.
template <class T>
Ordering compare(const T& a, const T& b) {
  if (a < b) return Ordering::less;
  if (b < a) return Ordering::greater;
  return Ordering::equal;
}

Ordering compare_floats(double a, double b) {
  // NaN has no order, so any comparison with it is undetermined rather than false.
  if (std::isnan(a) || std::isnan(b)) return Ordering::undetermined;
  return compare(a, b);
}

// Byte order with every byte unsigned; a prefix is less.
Ordering compare_texts(std::string_view a, std::string_view b) {
  const int c = a.compare(b);  // char_traits<char> compares as unsigned char
  return c < 0 ? Ordering::less : c > 0 ? Ordering::greater : Ordering::equal;
}

// Lexicographic: the first non-equal element, undetermined included, decides; otherwise the
// shorter list is less, so [1,2] against [1,2,3] is less.
Ordering compare_lists(const Value::List& item, const Value::List& operand) {
  const std::size_t common = std::min(item.size(), operand.size());
  for (std::size_t i = 0; i < common; ++i) {
    const Ordering o = partial_order(item[i], operand[i]);
    if (o != Ordering::equal) return o;
  }
  return compare(item.size(), operand.size());
}

Ordering same_kind(const Value& item, const Value& operand) {
  switch (item.kind()) {
    case Kind::string: return compare_texts(item.as_string(), operand.as_string());
    case Kind::int_: return compare(item.as_int(), operand.as_int());
    case Kind::float_: return compare_floats(item.as_float(), operand.as_float());
    case Kind::date_time: return compare(item.as_date_time(), operand.as_date_time());
    case Kind::list: return compare_lists(item.as_list(), operand.as_list());
  }
  return Ordering::undetermined;
}

}  // namespace

Ordering partial_order(const Value& item, const Value& operand) {
  if (item.kind() == operand.kind()) return same_kind(item, operand);
  switch (item.kind()) {
    case Kind::int_: {
      // A float operand is truncated: item 3 against operand 3.7 converts it to 3 and gives equal;
      // a date-time converts to Unix seconds, a list to its length.
      const auto other = value::to_int(operand);
      return other ? compare(item.as_int(), *other) : Ordering::undetermined;
    }
    case Kind::float_: {
      std::optional<double> other;
      // Text is read as a float, so "2.5" or "inf" compare by value, while "nan" yields
      // undetermined.
      if (operand.kind() == Kind::string) {
        other = value::parse_float_text(operand.as_string());
      } else if (const auto i = value::to_int(operand)) {
        other = static_cast<double>(*i);
      }
      return other ? compare_floats(item.as_float(), *other) : Ordering::undetermined;
    }
    case Kind::date_time: {
      const auto other = value::to_date_time(operand);
      return other ? compare(item.as_date_time(), *other) : Ordering::undetermined;
    }
    // to_text never fails, so a text item is always ordered: item "9" against operand int 10 gives
    // greater, since "9" beats "10" at the first byte.
    case Kind::string: return compare_texts(item.as_string(), value::to_text(operand));
    case Kind::list: return Ordering::undetermined;
  }
  return Ordering::undetermined;
}

}  // namespace vantory::filter::operators
