/*
 * Writes and reads a data source as JSON tagged with its kind's name, and bootstraps a source
 * through the adapter of its kind.
 */
#include "vantory/core/data_source.h"

#include "data_source/dispatch.h"

namespace vantory::core {

namespace json = util::json;

// The variant's index picks the name, so source_kind_names must follow the order of the
// alternatives.
std::string_view kind_name(const DataSource& s) { return source_kind_names[s.index()]; }

json::Written write_data_source(const DataSource& s) {
  // The config is written first, and a failed write returns its error through TRY before any
  // tagged object is made.
  return json::write_tagged("type", kind_name(s), "config",
                            TRY(std::visit([](const auto& config) { return json::write(config); }, s)));
}

util::Result<DataSource, json::Error> read_data_source(const json::Value& v) {
  static constexpr json::AdjacentlyTagged form{"DataSource", "type", "config", source_kind_names,
                                               json::ExtraElements::fewer_in_array};
  return json::read_adjacently_tagged<DataSource>(v, form, json::read_alternative<DataSource>);
}

Result<void, DataSourceBootstrapError> bootstrap(const DataSource& source) {
  // Each adapter's own bootstrap error is wrapped in BootstrapFailure of that adapter, so every
  // kind returns the one DataSourceBootstrapError type.
  return data_source::visit_adapter(source, []<class A>(A, const auto& config) {
    return A::bootstrap(config).map_error(
        [](auto e) -> DataSourceBootstrapError { return data_source::BootstrapFailure<A>{std::move(e)}; });
  });
}

}  // namespace vantory::core
