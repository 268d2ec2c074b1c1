// One example of every form a type of the wire can take, built from the
// type itself: every alternative of a tagged union, every enumerator, an
// optional both present and null, and a record once with each of its
// fields' forms (the other fields at their first form). A type whose JSON
// is written by hand has no generic form and must be given its examples by
// a specialisation of Examples<T>; one without fails to compile here.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vantory/util/json/mapping.h"

namespace vantory::testing::wire {

template <class T>
struct Example {
  std::string name;  // the tags and enumerators chosen on the way, joined by '.'
  T value;
};

template <class T>
using ExampleList = std::vector<Example<T>>;

// Examples of a type whose JSON form is its own: a specialisation has
// `static ExampleList<T> all();`.
template <class T>
struct Examples;

template <class T>
ExampleList<T> examples();

inline std::string joined(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  return std::string(a) + "." + std::string(b);
}

// The examples of `From` turned into `To` by `make`, each name prefixed.
template <class To, class From, class Make>
ExampleList<To> map_examples(std::string_view prefix, const ExampleList<From>& from, Make&& make) {
  ExampleList<To> out;
  for (const auto& e : from) out.push_back({joined(prefix, e.name), make(e.value)});
  return out;
}

// Calls fn(std::integral_constant<std::size_t, I>) for each alternative I
// of the variant V, in order.
template <class V, class Fn>
void for_each_alternative(Fn&& fn) {
  [&]<std::size_t... I>(std::index_sequence<I...>) { (fn(std::integral_constant<std::size_t, I>{}), ...); }
  (std::make_index_sequence<std::variant_size_v<V>>{});
}

namespace detail {

template <class T>
inline constexpr bool no_generic_form = false;

// Every alternative of a tagged union with every example of its content.
template <class V>
ExampleList<V> variant_examples() {
  ExampleList<V> out;
  for_each_alternative<V>([&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
    using A = std::variant_alternative_t<I, V>;
    for (auto& e : examples<A>()) out.push_back({joined(A::tag, e.name), V(std::in_place_index<I>, e.value)});
  });
  return out;
}

// The members of a record as references to change, in declaration order:
// through its field table, or, for a record that names only its keys, as
// they are declared.
template <class R>
auto members_to_change(R& x) {
  if constexpr (util::json::Record<R>) {
    return std::apply([&](const auto&... f) { return std::tie(x.*(f.member)...); }, R::json_fields());
  } else {
    constexpr std::size_t count = std::size(R::json_keys);
    if constexpr (count == 1) {
      auto& [a] = x;
      return std::tie(a);
    } else if constexpr (count == 2) {
      auto& [a, b] = x;
      return std::tie(a, b);
    } else if constexpr (count == 3) {
      auto& [a, b, c] = x;
      return std::tie(a, b, c);
    } else {
      auto& [a, b, c, d] = x;
      return std::tie(a, b, c, d);
    }
  }
}

// The JSON key of member I of a record.
template <class R, std::size_t I>
std::string_view key_of() {
  if constexpr (util::json::Record<R>) {
    return std::get<I>(R::json_fields()).key;
  } else {
    return R::json_keys[I];
  }
}

// The record with every member at its first example, then once for each
// further example of each member.
template <class R>
ExampleList<R> record_examples() {
  R base{};
  using Members = decltype(members_to_change(base));
  constexpr std::size_t count = std::tuple_size_v<Members>;
  std::vector<std::string> base_names;
  std::apply(
      [&](auto&... member) {
        ((member = examples<std::remove_cvref_t<decltype(member)>>().front().value,
          base_names.push_back(examples<std::remove_cvref_t<decltype(member)>>().front().name)),
         ...);
      },
      members_to_change(base));
  const auto name_with = [&](std::size_t index, const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < base_names.size(); ++i) out = joined(out, i == index ? name : base_names[i]);
    return out;
  };
  ExampleList<R> out{{name_with(count, ""), base}};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          using M = std::remove_cvref_t<std::tuple_element_t<I, Members>>;
          const ExampleList<M> own = examples<M>();
          for (std::size_t i = 1; i < own.size(); ++i) {
            R varied = base;
            std::get<I>(members_to_change(varied)) = own[i].value;
            // A member left null is named by its key: several may be.
            const std::string name = own[i].name == "null" ? std::string(key_of<R, I>()) + "=null" : own[i].name;
            out.push_back({name_with(I, name), std::move(varied)});
          }
        }(),
        ...);
  }
  (std::make_index_sequence<count>{});
  return out;
}

}  // namespace detail

template <class T>
ExampleList<T> examples() {
  namespace json = util::json;
  if constexpr (requires { Examples<T>::all(); }) {
    return Examples<T>::all();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return {{"", "a native text"}};
  } else if constexpr (std::is_same_v<T, bool>) {
    return {{"", true}};
  } else if constexpr (std::is_integral_v<T>) {
    return {{"", T{42}}};
  } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
    return {{"", std::filesystem::path("/home/user/passwords.csv")}};
  } else if constexpr (json::is_optional_v<T>) {
    auto out = map_examples<T>("", examples<typename T::value_type>(), [](const auto& v) { return T(v); });
    out.push_back({"null", T{}});
    return out;
  } else if constexpr (json::is_vector<T>::value) {
    const auto first = examples<typename T::value_type>().front();
    return {{first.name, T{first.value}}};
  } else if constexpr (json::UnitEnum<T>) {
    ExampleList<T> out;
    const auto names = json_variant_names(json::Tag<T>{});
    for (std::size_t i = 0; i < names.size(); ++i) out.push_back({std::string(names[i]), static_cast<T>(i)});
    return out;
  } else if constexpr (json::TaggedVariant<T>) {
    return detail::variant_examples<T>();
  } else if constexpr (json::TaggedAlternative<T> && json::HasDetails<T>) {
    return map_examples<T>("", examples<decltype(T::details)>(), [](const auto& d) { return T{d}; });
  } else if constexpr (json::TaggedAlternative<T>) {
    return {{"", T{}}};
  } else if constexpr (json::Record<T> || json::KeyedRecord<T>) {
    return detail::record_examples<T>();
  } else {
    static_assert(detail::no_generic_form<T>, "a type of the wire whose JSON is its own needs Examples<T>");
  }
}

// The first example, where any one will do.
template <class T>
T example() {
  return examples<T>().front().value;
}

}  // namespace vantory::testing::wire
