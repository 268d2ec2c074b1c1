/*
 * Gives ValueOwned its views and its JSON form. view walks the variant and rebuilds lists as
 * vectors of element views. from_json reads the adjacent "type"/"value" pair and passes the tag's
 * index in kind_names to read_content, which reads nested lists through json::read of the list
 * type; to_json writes the same pair and recurses into lists.
 */
#include "vantory/filter/value/value_owned.h"

#include <cmath>

namespace vantory::filter::value {

namespace json = util::json;
using util::Err;
using util::Result;

Value ValueOwned::view() const {
  switch (kind()) {
    case Kind::string: return Value(as_string());
    case Kind::int_: return Value(as_int());
    case Kind::float_: return Value(as_float());
    case Kind::date_time: return Value(as_date_time());
    case Kind::list: {
      Value::List views;
      // One slot per element, so the vector never reallocates while filling.
      views.reserve(as_list().size());
      for (const ValueOwned& element : as_list()) views.push_back(element.view());
      return Value(std::move(views));
    }
  }
  // Reached only for a kind outside the enumerators; gives empty text.
  return Value(std::string_view());
}

namespace {

constexpr std::string_view date_time_expected = "an RFC 3339 formatted date and time string";
constexpr std::string_view float_expected = "f64";

Result<ValueOwned, json::Error> read_content(std::size_t tag, const json::Value& content) {
  // The tag is an index into kind_names and must match the variant's alternative order, which
  // kind() also relies on.
  switch (static_cast<Kind>(tag)) {
    case Kind::string: return ValueOwned(TRY(json::read<std::string>(content)));
    case Kind::int_: return ValueOwned(TRY(json::read<std::int64_t>(content)));
    case Kind::float_: {
      // Any JSON number is accepted, so an integer such as 3 reads as the float 3.0.
      if (!content.is_number()) return Err{json::Error::invalid_type(content, float_expected)};
      const double d = content.to_double();
      // Only a value built in memory can hold a non-finite number; text
      // cannot. Either way it would not read back after writing.
      if (!std::isfinite(d)) return Err{json::Error::invalid_value(content, float_expected)};
      return ValueOwned(d);
    }
    case Kind::date_time: {
      if (!content.is_string()) return Err{json::Error::invalid_type(content, date_time_expected)};
      auto parsed = util::parse_rfc3339(content.as_string());
      // A malformed date-time becomes a custom error carrying the parser's message and the
      // content's position.
      if (!parsed) return Err{json::Error::custom(parsed.error().to_string(), content.position())};
      return ValueOwned(*parsed);
    }
    case Kind::list: return ValueOwned(TRY(json::read<ValueOwned::List>(content)));
  }
  return Err{json::Error::custom("unreachable value kind", content.position())};
}

}  // namespace

Result<ValueOwned, json::Error> from_json(const json::Value& v, json::Tag<ValueOwned>) {
  static constexpr json::AdjacentlyTagged form{"ValueOwned", "type", "value", kind_names};
  return json::read_adjacently_tagged<ValueOwned>(v, form, read_content);
}

json::Value to_json(const ValueOwned& value) {
  const std::string_view tag = kind_names[static_cast<std::size_t>(value.kind())];
  json::Value content;
  switch (value.kind()) {
    case Kind::string: content = json::Value(value.as_string()); break;
    case Kind::int_: content = json::Value(value.as_int()); break;
    // A non-finite float is written here but refused by read_content, so it does not survive a
    // write followed by a read.
    case Kind::float_: content = json::Value(value.as_float()); break;
    case Kind::date_time: content = json::Value(value.as_date_time().to_rfc3339_z()); break;
    case Kind::list:
      content = json::Value::array();
      for (const ValueOwned& item : value.as_list()) content.push_back(to_json(item));
      break;
  }
  return json::write_tagged("type", tag, "value", std::move(content));
}

}  // namespace vantory::filter::value
