// The password-manager kind's records: a row's filter values and the JSON
// and hash of a slice's origin.
#include <functional>
#include <string>

#include "hash_mix.h"
#include "vantory/core/data_source/password_manager/adapter.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core::data_source::password_manager {

namespace json = util::json;
using filter::value::Value;

// Each optional field gives nullopt when absent; present values are unwrapped, so their confidence
// does not take part in filtering.
std::optional<Value> Adapter::get_value(FilterField field, const Item& row) {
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
  // Reached only for a field value outside the listed enumerators.
  return std::nullopt;
}

// Writes {"type": format name, "details": path}; TRY returns early if the path cannot be written.
json::Written to_json(const ExportMeta& m) {
  return json::write_tagged("type", pm::name_of(m.format), "details", TRY(json::write_path(m.path())));
}

// Streams the same two members into the buffer; either member failing returns before close, and
// only a closed object reports ok.
json::WrittenText to_json_text(json::TextBuffer& out, const ExportMeta& m) {
  json::ObjectText object(out);
  TRY(object.member("type", pm::name_of(m.format)));
  TRY(object.member("details", m.path()));
  object.close();
  return ok;
}

}  // namespace vantory::core::data_source::password_manager

// Mixes the export, service and identity in that order; an absent identity mixes 0.
std::size_t std::hash<vantory::core::data_source::password_manager::Meta>::operator()(
    const vantory::core::data_source::password_manager::Meta& m) const noexcept {
  std::size_t seed = 0;
  vantory::core::hash_mix(seed, std::hash<vantory::core::data_source::password_manager::ExportMeta>{}(m.export_meta));
  vantory::core::hash_mix(seed, std::hash<std::string>{}(m.service));
  vantory::core::hash_mix(seed, m.identity ? std::hash<std::string>{}(*m.identity) : 0);
  return seed;
}
