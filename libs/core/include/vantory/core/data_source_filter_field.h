// The rule language instantiated for the source kinds: the field a
// condition names and the element it tests.
#pragma once

#include <optional>
#include <type_traits>
#include <variant>

#include "vantory/core/data_source/source_adapter.h"
#include "vantory/filter/value/value.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core {

// One collected element of any kind, borrowed for the length of one filter
// call; in the order of data_source::FilterFieldOrder.
class DataSourceFilterItem {
 public:
  using Variant = data_source::MapKindsT<data_source::ItemPointerOf, data_source::FilterFieldOrder>;

  template <class Item>
  requires(data_source::index_of<const Item*, Variant> < std::variant_size_v<Variant>)
      DataSourceFilterItem(const Item& item)
      : item_(std::in_place_type<const Item*>, &item) {}

  const Variant& variant() const { return item_; }

 private:
  Variant item_;
};

// A field of one source kind. JSON {"data_source": kind, "field": name}.
// The kinds stand in the order of data_source::FilterFieldOrder, which
// differs from that of DataSource; the names are the same.
struct DataSourceFilterField {
  using Item = DataSourceFilterItem;
  data_source::MapKindsT<data_source::FilterFieldOf, data_source::FilterFieldOrder> field;
  friend bool operator==(const DataSourceFilterField&, const DataSourceFilterField&) = default;
};

// The kinds' names in the filter-field order.
inline constexpr auto filter_source_names = data_source::kind_names<data_source::FilterFieldOrder>;

// A field of another kind than the item's gives no value.
std::optional<filter::value::Value> get_value(const DataSourceFilterField& field, const DataSourceFilterItem& item);

util::json::Written to_json(const DataSourceFilterField& f);
util::Result<DataSourceFilterField, util::json::Error> from_json(const util::json::Value& v,
                                                                 util::json::Tag<DataSourceFilterField>);

}  // namespace vantory::core
