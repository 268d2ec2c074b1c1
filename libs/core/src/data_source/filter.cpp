/*
 * Reads filter values from the items of each source kind and converts a DataSourceFilterField to
 * and from its tagged JSON form. Each kind's get_value switches over that kind's own field enum
 * and returns nullopt for a value the item lacks. The generic get_value first checks that field
 * and item are of the same kind, then dispatches on the field's type. Variant index 0 is browser
 * history, 1 is e-mail and 2 is password manager, here and in the JSON reader; filter_source_names
 * is indexed the same way.
 */
#include "vantory/core/data_source/filter.h"

namespace vantory::core {

namespace json = util::json;
using filter::value::Value;

namespace data_source::browser_history {

// Both fields exist on every entry, so only an unlisted enumerator yields nullopt.
std::optional<Value> get_value(FilterField field, const ::vantory::browser_history::HistoryEntry& entry) {
  switch (field) {
    case FilterField::date: return Value(entry.date);
    case FilterField::url: return Value(entry.url.href());
  }
  return std::nullopt;
}

}  // namespace data_source::browser_history

namespace data_source::password_manager {

// Each optional row field gives nullopt when absent; present values are unwrapped, so their
// confidence plays no part in filtering.
std::optional<Value> get_value(FilterField field, const ::vantory::password_manager::ExportSlice& row) {
  switch (field) {
    case FilterField::username:
      if (row.username) return Value(row.username->value);
      return std::nullopt;
    case FilterField::email:
      if (row.email) return Value(row.email->value);
      return std::nullopt;
    case FilterField::last_used:
      if (row.last_used) return Value(row.last_used->value);
      return std::nullopt;
    case FilterField::service_name:
      if (row.service.name) return Value(*row.service.name);
      return std::nullopt;
    case FilterField::service_url:
      if (row.service.url) return Value(row.service.url->href());
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace data_source::password_manager

namespace data_source::email_inbox {

namespace {
Value address_list(const std::vector<::vantory::email_inbox::AddressInfo>& list) {
  Value::List out;
  for (const std::string_view address : ::vantory::email_inbox::extract_raw_addresses(list)) {
    out.emplace_back(address);
  }
  return Value(std::move(out));
}
}  // namespace

// A missing To header has no value; the other three fields are always present.
std::optional<Value> get_value(FilterField field, const ::vantory::email_inbox::EmailSlice& message) {
  switch (field) {
    case FilterField::mailbox_name: return Value(message.mailbox);
    case FilterField::received_at: return Value(message.date);
    case FilterField::from: return address_list(message.from);
    case FilterField::to:
      if (message.to) return address_list(*message.to);
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace data_source::email_inbox

// An e-mail field asked of a browser-history item, for example, returns nullopt before any
// dispatch.
std::optional<Value> get_value(const DataSourceFilterField& field, const DataSourceFilterItem& item) {
  // Only a field of the item's own kind has a value.
  if (field.field.index() != item.variant().index()) return std::nullopt;
  return std::visit(
      [&](const auto& f) -> std::optional<Value> {
        using F = std::remove_cvref_t<decltype(f)>;
        if constexpr (std::is_same_v<F, data_source::browser_history::FilterField>) {
          // The index check above ensures the item holds the alternative this branch reads.
          return data_source::browser_history::get_value(f, *std::get<0>(item.variant()));
        } else if constexpr (std::is_same_v<F, data_source::email_inbox::FilterField>) {
          return data_source::email_inbox::get_value(f, *std::get<1>(item.variant()));
        } else {
          // Every field type other than the first two reads a password-manager row.
          return data_source::password_manager::get_value(f, *std::get<2>(item.variant()));
        }
      },
      field.field);
}

// Writes the field's own JSON under its kind's name; TRY returns at once if that write fails.
json::Written to_json(const DataSourceFilterField& f) {
  return json::write_tagged("data_source", filter_source_names[f.field.index()], "field",
                            TRY(std::visit([](auto field) { return json::write(field); }, f.field)));
}

Result<DataSourceFilterField, json::Error> from_json(const json::Value& v, json::Tag<DataSourceFilterField>) {
  static constexpr json::AdjacentlyTagged form{"DataSourceFilterField", "data_source", "field",
                                               filter_source_names};
  return json::read_adjacently_tagged<DataSourceFilterField>(
      v, form, [](std::size_t kind, const json::Value& field) -> Result<DataSourceFilterField, json::Error> {
        // The reader passes the index of the kind named by the tag, and the field is read as that
        // kind's enum.
        switch (kind) {
          case 0: return DataSourceFilterField{TRY(json::read<data_source::browser_history::FilterField>(field))};
          case 1: return DataSourceFilterField{TRY(json::read<data_source::email_inbox::FilterField>(field))};
          // Any kind index other than 0 or 1 reads a password-manager field.
          default:
            return DataSourceFilterField{TRY(json::read<data_source::password_manager::FilterField>(field))};
        }
      });
}

}  // namespace vantory::core
