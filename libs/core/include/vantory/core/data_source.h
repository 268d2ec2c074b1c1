// A configured data source, and one accepted for discovery.
#pragma once

#include <array>
#include <cstdint>
#include <variant>

#include "vantory/core/data_source/browser_history/config.h"
#include "vantory/core/data_source/email_inbox/config.h"
#include "vantory/core/data_source/password_manager/config.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core {

enum class SourceKind { email_inbox, password_manager, browser_history };

inline constexpr std::array<std::string_view, 3> source_kind_names{"email_inbox", "password_manager",
                                                                   "browser_history"};

// JSON {"type": kind, "config": the kind's configuration}.
using DataSource = std::variant<data_source::email_inbox::Config, data_source::password_manager::Config,
                                data_source::browser_history::Config>;

inline SourceKind kind_of(const DataSource& s) { return static_cast<SourceKind>(s.index()); }

// Fails only for an export path that is not valid UTF-8.
util::json::Written write_data_source(const DataSource& s);
util::Result<DataSource, util::json::Error> read_data_source(const util::json::Value& v);

struct DataSourceCodec {
  static util::Result<DataSource, util::json::Error> read(const util::json::Value& v) {
    return read_data_source(v);
  }
  static util::json::Written write(const DataSource& s) { return write_data_source(s); }
};

// A data source accepted for discovery; every error of a run that concerns
// the source carries its id.
struct BootstrappedDataSource {
  DataSource data_source;
  std::uint64_t source_id = 0;

  static constexpr std::string_view json_name = "BootstrappedDataSource";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("data_source", &BootstrappedDataSource::data_source, DataSourceCodec{}),
                      json::field("source_id", &BootstrappedDataSource::source_id, json::UsizeCodec{})};
  }
  friend bool operator==(const BootstrappedDataSource&, const BootstrappedDataSource&) = default;
};

}  // namespace vantory::core
