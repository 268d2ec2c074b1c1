#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "vantory/password_manager/export_file.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/json/write_text.h"

namespace vantory::core::data_source::password_manager {

namespace pm = ::vantory::password_manager;

// Format and path of the export a slice came from.
// JSON {"type": format, "details": the path as text}.
//
// Every slice of an export names the same file: the path is made once and
// its copies share it.
class ExportMeta {
 public:
  ExportMeta() : path_(empty_path()) {}
  ExportMeta(pm::ExportFormat export_format, std::filesystem::path path)
      : format(export_format), path_(std::make_shared<const std::filesystem::path>(std::move(path))) {}

  static ExportMeta from(const pm::ExportFile& f) { return {f.format, f.path}; }

  const std::filesystem::path& path() const noexcept { return *path_; }

  friend bool operator==(const ExportMeta& a, const ExportMeta& b) {
    return a.format == b.format && (a.path_ == b.path_ || *a.path_ == *b.path_);
  }

  pm::ExportFormat format = pm::ExportFormat::apple_passwords;

 private:
  static const std::shared_ptr<const std::filesystem::path>& empty_path() {
    static const auto empty = std::make_shared<const std::filesystem::path>();
    return empty;
  }
  // Never null.
  std::shared_ptr<const std::filesystem::path> path_;
};

util::json::Written to_json(const ExportMeta& m);
// The same as text: every slice of an export carries it.
util::json::WrittenText to_json_text(util::json::TextBuffer& out, const ExportMeta& m);

// Where a password-manager slice came from.
struct Meta {
  ExportMeta export_meta;
  std::string service;  // the row's service name, else its address's text
  std::optional<std::string> identity;

  static constexpr std::string_view json_name = "Meta";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("export", &Meta::export_meta), json::field("service", &Meta::service),
                      json::field("identity", &Meta::identity)};
  }
  friend bool operator==(const Meta&, const Meta&) = default;
};

}  // namespace vantory::core::data_source::password_manager

template <>
struct std::hash<vantory::core::data_source::password_manager::ExportMeta> {
  std::size_t operator()(const vantory::core::data_source::password_manager::ExportMeta& m) const noexcept {
    return std::filesystem::hash_value(m.path()) * 2 + static_cast<std::size_t>(m.format);
  }
};

// By the whole content, like equality.
template <>
struct std::hash<vantory::core::data_source::password_manager::Meta> {
  std::size_t operator()(const vantory::core::data_source::password_manager::Meta& m) const noexcept;
};
