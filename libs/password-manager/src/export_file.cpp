#include "vantory/password_manager/export_file.h"

#include <vector>

#include "vantory/password_manager/export_file/error.h"
#include "vantory/util/io_error.h"

namespace vantory::password_manager {

namespace json = util::json;

namespace {

// The components that make a path: "." inside the path and empty names
// (a trailing separator) are dropped; a leading "." stays.
std::vector<std::filesystem::path> components(const std::filesystem::path& p) {
  std::vector<std::filesystem::path> out;
  for (const auto& part : p) {
    if (part.empty()) continue;
    if (part == "." && !out.empty()) continue;
    out.push_back(part);
  }
  return out;
}

}  // namespace

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return components(a) == components(b);
}

namespace {

struct PathDetails {
  std::filesystem::path path;
  static constexpr std::string_view json_name = "ExportFileDetails";
  static constexpr auto json_fields() { return std::tuple{json::field("path", &PathDetails::path)}; }
};

}  // namespace

json::Value to_json(const ExportFile& f) {
  return json::write_tagged("type", name_of(f.format), "details", json::write(PathDetails{f.path}));
}

util::Result<ExportFile, json::Error> from_json(const json::Value& v, json::Tag<ExportFile>) {
  static constexpr json::AdjacentlyTagged spec{"ExportFile", "type", "details", export_format_names};
  return json::read_adjacently_tagged<ExportFile>(
      v, spec, [](std::size_t format, const json::Value& content) -> util::Result<ExportFile, json::Error> {
        PathDetails details = TRY(json::read<PathDetails>(content));
        return ExportFile{static_cast<ExportFormat>(format), std::move(details.path)};
      });
}

ParseFileError parse_file_error(const std::error_code& ec) {
  std::string text = util::io_error_text(ec);
  if (ec == std::errc::no_such_file_or_directory) return FileNotFound{std::move(text)};
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) {
    return FilePermissionDenied{std::move(text)};
  }
  return FileIo{std::move(text)};
}

}  // namespace vantory::password_manager
