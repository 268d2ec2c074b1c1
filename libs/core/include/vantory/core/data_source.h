// A configured data source, and one accepted for discovery.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

#include "vantory/core/data_source/source_adapter.h"
#include "vantory/core/data_source_error.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/result.h"

namespace vantory::core {

// The configuration of a source of one kind, in the order of
// data_source::SourceAdapter. JSON {"type": kind, "config": the kind's
// configuration}.
using DataSource = data_source::MapKindsT<data_source::ConfigOf, data_source::SourceAdapter>;

// The kinds' names, by the index of DataSource.
inline constexpr auto source_kind_names = data_source::kind_names<data_source::SourceAdapter>;

// The name of the source's kind ("password_manager").
std::string_view kind_name(const DataSource& s);

// Fails only for an export path that is not valid UTF-8.
util::json::Written write_data_source(const DataSource& s);
util::Result<DataSource, util::json::Error> read_data_source(const util::json::Value& v);

struct DataSourceCodec {
  static util::Result<DataSource, util::json::Error> read(const util::json::Value& v) { return read_data_source(v); }
  static util::json::Written write(const DataSource& s) { return write_data_source(s); }
};

// A data source accepted for discovery; every error of a run that concerns
// the source carries its id.
struct BootstrappedDataSource {
  DataSource data_source;
  std::uint64_t source_id = 0;

  static constexpr std::string_view json_name = "BootstrappedDataSource";
  static constexpr auto json_extra_elements = util::json::ExtraElements::fewer_in_array;
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("data_source", &BootstrappedDataSource::data_source, DataSourceCodec{}),
                      json::field("source_id", &BootstrappedDataSource::source_id, json::UsizeCodec{})};
  }
  friend bool operator==(const BootstrappedDataSource&, const BootstrappedDataSource&) = default;
};

// The check of a source before it is accepted for discovery: the kind's
// bootstrap. Blocks the calling thread (files, databases, servers).
Result<void, DataSourceBootstrapError> bootstrap(const DataSource& source);

}  // namespace vantory::core
