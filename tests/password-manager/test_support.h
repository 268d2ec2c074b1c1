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

#include "vantory/password_manager/export_row.h"
#include "vantory/util/json/mapping.h"

namespace vantory::password_manager::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantory-pm-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

  std::filesystem::path write(const std::string& name, std::string_view content) const {
    const auto file = path_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file;
  }

 private:
  std::filesystem::path path_;
};

inline std::string fixture(const std::string& name) {
  return std::string(VANTORY_TEST_DATA_DIR) + "/" + name;
}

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
