/*
 * Settings of one password-manager source: the export to read and whether to delete it afterwards,
 * with a JSON mapping of both fields and member-wise equality.
 */
#pragma once

#include "vantory/password_manager/export_file.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core::data_source::password_manager {

struct Config {
  ::vantory::password_manager::ExportFile export_file;
  // By default the file is kept.
  bool delete_afterwards = false;  // remove the file after a complete read

  static constexpr std::string_view json_name = "Config";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("export_file", &Config::export_file),
                      json::field("delete_afterwards", &Config::delete_afterwards)};
  }
  friend bool operator==(const Config&, const Config&) = default;
};

}  // namespace vantory::core::data_source::password_manager
