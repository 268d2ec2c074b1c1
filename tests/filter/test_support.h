// A small field type over a small item, standing in for the program's
// data-source fields: a field of the other source yields no value.
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "operators/ordering.h"
#include "vantory/filter/operators/test_result.h"
#include "vantory/filter/value/value.h"
#include "vantory/util/date_time.h"
#include "vantory/util/json/mapping.h"

namespace vantory::filter::testing {

// Two sources and four names give eight fields. A field yields a value only when its source
// matches the item's.
enum class Source { visits, mail };
enum class Name { url, date, tags, user };

// The names follow the enumerator order and are handed to the JSON mapping through
// json_variant_names.
constexpr std::array<std::string_view, 2> source_names{"visits", "mail"};
constexpr std::array<std::string_view, 4> name_names{"url", "date", "tags", "user"};
constexpr std::span<const std::string_view> json_variant_names(util::json::Tag<Source>) { return source_names; }
constexpr std::span<const std::string_view> json_variant_names(util::json::Tag<Name>) { return name_names; }

// One record of either source. user may be absent, and then the user field yields no value.
struct Item {
  Source source = Source::visits;
  std::string url;
  util::DateTime date;
  std::vector<std::string> tags;
  std::optional<std::string> user;
};

// json_fields lists both members for the JSON mapping. The defaulted == lets rule lists compare
// equal after a round trip.
struct Field {
  using Item = testing::Item;
  Source source = Source::visits;
  Name name = Name::url;

  static constexpr std::string_view json_name = "Field";
  static constexpr auto json_fields() {
    return std::tuple{util::json::field("source", &Field::source), util::json::field("name", &Field::name)};
  }
  friend bool operator==(const Field&, const Field&) = default;
};

// Returns no value for a field of the other source or for an absent user. Otherwise it builds a
// Value from the matching member. Tags become a list with one element per tag, so no tags gives an
// empty list.
inline std::optional<value::Value> get_value(const Field& f, const Item& item) {
  if (f.source != item.source) return std::nullopt;
  switch (f.name) {
    case Name::url: return value::Value(item.url);
    case Name::date: return value::Value(item.date);
    case Name::tags: {
      value::Value::List views;
      for (const std::string& t : item.tags) views.emplace_back(t);
      return value::Value(std::move(views));
    }
    case Name::user:
      if (!item.user) return std::nullopt;
      return value::Value(*item.user);
  }
  // Reached only for a Name outside the four enumerators.
  return std::nullopt;
}

// The instant of an RFC 3339 text, for tables.
inline util::DateTime utc(std::string_view text) { return util::parse_rfc3339(text).value(); }

}  // namespace vantory::filter::testing

namespace vantory::filter::operators {

// Printers so that gtest failure messages show enumerator names instead of numbers. For a value
// outside the enumerators, nothing is written.
inline std::ostream& operator<<(std::ostream& os, TestResult r) {
  switch (r) {
    case TestResult::false_: return os << "false";
    case TestResult::true_: return os << "true";
    case TestResult::undetermined: return os << "undetermined";
  }
  return os;
}

inline std::ostream& operator<<(std::ostream& os, Ordering o) {
  switch (o) {
    case Ordering::less: return os << "less";
    case Ordering::equal: return os << "equal";
    case Ordering::greater: return os << "greater";
    case Ordering::undetermined: return os << "undetermined";
  }
  return os;
}

}  // namespace vantory::filter::operators
