/*
 * Gives the same answers as a hand-written dispatch, but driven by type lists: get_value finds a
 * field type's index in the field variant and calls the static get_value of the alternative at
 * that index of FilterFieldOrder. JSON writing uses the kind's name as tag, and reading picks the
 * alternative by the tag's index.
 */
#include "vantory/core/data_source_filter_field.h"

#include <type_traits>

namespace vantory::core {

namespace json = util::json;
using filter::value::Value;

std::optional<Value> get_value(const DataSourceFilterField& field, const DataSourceFilterItem& item) {
  // Only a field of the item's own kind has a value.
  if (field.field.index() != item.variant().index()) return std::nullopt;
  return std::visit(
      [&]<class F>(F f) -> std::optional<Value> {
        // Computed at compile time from the field's type, so field order and FilterFieldOrder must
        // list kinds alike.
        constexpr std::size_t kind = data_source::index_of<F, decltype(field.field)>;
        using A = std::variant_alternative_t<kind, data_source::FilterFieldOrder>;
        // The index check above ensures std::get<kind> finds the item's active alternative.
        return A::get_value(f, *std::get<kind>(item.variant()));
      },
      field.field);
}

json::Written to_json(const DataSourceFilterField& f) {
  return json::write_tagged("data_source", filter_source_names[f.field.index()], "field",
                            TRY(std::visit([](auto field) { return json::write(field); }, f.field)));
}

Result<DataSourceFilterField, json::Error> from_json(const json::Value& v, json::Tag<DataSourceFilterField>) {
  using Field = decltype(DataSourceFilterField::field);
  static constexpr json::AdjacentlyTagged form{"DataSourceFilterField", "data_source", "field", filter_source_names};
  return json::read_adjacently_tagged<DataSourceFilterField>(
      v, form, [](std::size_t kind, const json::Value& field) -> Result<DataSourceFilterField, json::Error> {
        // Reads the alternative at the tag's index of the field variant; TRY returns its error
        // unchanged.
        return DataSourceFilterField{TRY(json::read_alternative<Field>(kind, field))};
      });
}

}  // namespace vantory::core
