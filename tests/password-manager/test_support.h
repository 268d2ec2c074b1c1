// Files for the export tests: a private temporary directory, files written
// into it, and a short text for a row, so that table failures read well.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>

#include "temp_dir.h"
#include "vantory/password_manager/export_row.h"
#include "vantory/util/json/mapping.h"

namespace vantory::password_manager::testing {

using ::vantory::testing::TempDir;

// The header line the export tool writes, every field quoted.
constexpr std::string_view keepass_header =
    R"("Group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created")"
    "\n";

inline std::string fixture(const std::string& name) { return std::string(VANTORY_TEST_DATA_DIR) + "/" + name; }

// A row as one line of text: "slice username=… email=… url=… name=… last_used=…"
// or the row error's JSON.
inline std::string describe(const ExportRow& row) {
  if (!row) return util::json::to_text(row.error()).value();
  const ExportSlice& s = *row;
  auto origin = [](Origin o) { return o == Origin::explicit_ ? "" : "~"; };
  std::string out = "slice";
  if (s.username) out += " username=" + std::string(origin(s.username->origin)) + s.username->value;
  if (s.email) out += " email=" + std::string(origin(s.email->origin)) + s.email->value;
  if (s.service.url) out += " url=" + s.service.url->href();
  if (s.service.name) out += " name=" + *s.service.name;
  if (s.last_used) out += " last_used=" + std::string(origin(s.last_used->origin)) + s.last_used->value.to_rfc3339_z();
  return out;
}

inline bool running_as_root() { return ::geteuid() == 0; }

}  // namespace vantory::password_manager::testing
