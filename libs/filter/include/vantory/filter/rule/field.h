// Field: what a rule's condition refers to. A field type names the item type
// it reads (F::Item) and gives, found by argument-dependent lookup,
//   std::optional<value::Value> get_value(const F& field, const F::Item& item);
// whose result views the item and lives no longer than it. Absent means the
// item has no such value (or is of another kind), which makes the condition
// undetermined.
#pragma once

#include <concepts>
#include <optional>

#include "vantory/filter/value/value.h"

namespace vantory::filter::rule {

template <class F>
using ItemOf = typename F::Item;

template <class F>
concept Field = requires(const F& field, const ItemOf<F>& item) {
  { get_value(field, item) } -> std::same_as<std::optional<value::Value>>;
};

}  // namespace vantory::filter::rule
