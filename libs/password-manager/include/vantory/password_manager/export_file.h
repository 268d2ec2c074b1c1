// A recognised password-manager export file: its format and its path.
#pragma once

#include <array>
#include <filesystem>
#include <span>
#include <string_view>

#include "vantory/util/json/mapping.h"

namespace vantory::password_manager {

enum class ExportFormat { apple_passwords, keepass_xc };

inline constexpr std::array<std::string_view, 2> export_format_names{"apple_passwords",
                                                                     "keepass_xc"};

constexpr std::string_view name_of(ExportFormat f) {
  return export_format_names[static_cast<std::size_t>(f)];
}

// Paths compare component by component: a doubled separator, a "."
// component inside the path and a trailing separator make no difference;
// letter case does.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// JSON {"type": "apple_passwords" | "keepass_xc", "details": {"path": text}}.
struct ExportFile {
  ExportFormat format = ExportFormat::apple_passwords;
  std::filesystem::path path;

  friend bool operator==(const ExportFile& a, const ExportFile& b) {
    return a.format == b.format && same_path(a.path, b.path);
  }
};

util::json::Value to_json(const ExportFile& f);
util::Result<ExportFile, util::json::Error> from_json(const util::json::Value& v,
                                                      util::json::Tag<ExportFile>);

}  // namespace vantory::password_manager
