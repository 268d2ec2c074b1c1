// The source kinds, one adapter each, and the lists that every record of a
// kind is derived from.
//
// An adapter is a struct of static members in its kind's folder:
//   name                      the kind's name on the wire ("browser_history")
//   Config, Meta              its configuration and the origin of its slices
//   Item, FilterField         what a filter rule tests, and the fields it names
//   BootstrapError, EstimateTaskSizeError, CollectError, CollectElementError
//   bootstrap(config)         the check before a source is accepted
//   estimate_task_size(config), collect(config, provider)
//                             the two steps of a discovery
//   get_value(field, item)    a field's value for the filter rules
// DataSource, AccountSliceMeta, the per-source error unions and the filter
// field are built from these lists, and the shared code visits them; it
// never names a kind. A new kind is its folder and one line in
// SourceAdapter (and FilterFieldOrder): the checks below, and every visit,
// fail to compile until the kind is complete everywhere.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <functional>
#include <string_view>
#include <type_traits>
#include <variant>

#include "vantory/core/data_source/browser_history/adapter.h"
#include "vantory/core/data_source/email_inbox/adapter.h"
#include "vantory/core/data_source/password_manager/adapter.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/result.h"

namespace vantory::core::data_source {

// Every source kind, in the order of the DataSource and slice-origin wire
// forms ({"type": name, ...}).
using SourceAdapter = std::variant<email_inbox::Adapter, password_manager::Adapter, browser_history::Adapter>;

// The same kinds in the order of the filter-field wire form
// ({"data_source": name, "field": ...}), which differs.
using FilterFieldOrder = std::variant<browser_history::Adapter, email_inbox::Adapter, password_manager::Adapter>;

// std::variant<P<A>...> over the kinds of a list, in the list's order.
template <template <class> class P, class List>
struct MapKinds;
template <template <class> class P, class... A>
struct MapKinds<P, std::variant<A...>> {
  using type = std::variant<P<A>...>;
};
template <template <class> class P, class List>
using MapKindsT = typename MapKinds<P, List>::type;

template <class A>
using ConfigOf = typename A::Config;
template <class A>
using MetaOf = typename A::Meta;
template <class A>
using FilterFieldOf = typename A::FilterField;
template <class A>
using ItemPointerOf = const typename A::Item*;

// The kinds' names in the order of a list.
template <class List>
struct KindNames;
template <class... A>
struct KindNames<std::variant<A...>> {
  static constexpr std::array<std::string_view, sizeof...(A)> value{A::name...};
};
template <class List>
inline constexpr auto kind_names = KindNames<List>::value;

// The position of T among the alternatives of a variant.
template <class T, class V>
struct IndexOf;
template <class T, class... A>
struct IndexOf<T, std::variant<A...>> {
  static constexpr std::size_t value = [] {
    constexpr bool same[] = {std::is_same_v<T, A>...};
    for (std::size_t i = 0; i < sizeof...(A); ++i) {
      if (same[i]) return i;
    }
    return sizeof...(A);
  }();
};
template <class T, class V>
inline constexpr std::size_t index_of = IndexOf<T, V>::value;

// ---------------------------------------------------------------- checks

// What every kind's records must give; the operations are checked where
// they are visited.
template <class A>
concept SourceKindRecords = requires {
  { A::name } -> std::convertible_to<std::string_view>;
  typename A::Config;
  typename A::Meta;
  typename A::Item;
  typename A::BootstrapError;
  typename A::EstimateTaskSizeError;
  typename A::CollectError;
  typename A::CollectElementError;
}
&&util::json::UnitEnum<typename A::FilterField>&& requires(const typename A::Meta& meta) {
  { std::hash<typename A::Meta>{}(meta) } -> std::convertible_to<std::size_t>;
  { util::json::write(meta) } -> std::same_as<util::json::Written>;
}
&&requires(const typename A::Config& config) {
  { util::json::write(config) } -> std::same_as<util::json::Written>;
};

template <class List>
struct ListCheck;
template <class... A>
struct ListCheck<std::variant<A...>> {
  static constexpr bool records = (SourceKindRecords<A> && ...);
  template <template <class> class P>
  static constexpr bool distinct() {
    return (... && (index_of<P<A>, MapKindsT<P, std::variant<A...>>> == index_of<A, std::variant<A...>>));
  }
  static constexpr bool names_distinct = [] {
    constexpr auto names = kind_names<std::variant<A...>>;
    for (std::size_t i = 0; i < names.size(); ++i) {
      for (std::size_t j = i + 1; j < names.size(); ++j) {
        if (names[i] == names[j]) return false;
      }
    }
    return true;
  }();
  // Every kind of `Other` is a kind of this list, once.
  template <class Other>
  static constexpr bool same_kinds_as() {
    return std::variant_size_v<Other> == sizeof...(A) && (... && (index_of<A, Other> < sizeof...(A)));
  }
};

using SourceAdapterCheck = ListCheck<SourceAdapter>;
static_assert(SourceAdapterCheck::records, "every source kind gives its name, records and wire forms");
static_assert(SourceAdapterCheck::names_distinct, "source kinds have distinct names");
static_assert(SourceAdapterCheck::distinct<ConfigOf>() && SourceAdapterCheck::distinct<MetaOf>() &&
                  SourceAdapterCheck::distinct<FilterFieldOf>() && SourceAdapterCheck::distinct<ItemPointerOf>(),
              "every kind has its own configuration, origin, item and filter-field types");
static_assert(SourceAdapterCheck::same_kinds_as<FilterFieldOrder>(),
              "the filter-field order lists every source kind once");

}  // namespace vantory::core::data_source
