// A recognised password-manager export file: its format and its path.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "vantory/password_manager/error.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/result.h"

namespace vantory::password_manager {

enum class ExportFormat { apple_passwords, keepass_xc };

inline constexpr std::array<std::string_view, 2> export_format_names{"apple_passwords", "keepass_xc"};

constexpr std::string_view name_of(ExportFormat f) { return export_format_names[static_cast<std::size_t>(f)]; }

// Paths compare component by component: a doubled separator, a "."
// component inside the path and a trailing separator make no difference;
// letter case does.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

struct ParseRun;  // parse_run.h

// The number of entries a queue between the reader and its consumer holds:
// rows, or batches of rows.
inline constexpr std::size_t row_queue_capacity = 10;
// ExportFile::parse hands its consumer batches of up to this many rows: one
// hand-off per batch, never per row.
inline constexpr std::size_t row_batch_size = 256;

// JSON {"type": "apple_passwords" | "keepass_xc", "details": {"path": text}}.
struct ExportFile {
  ExportFormat format = ExportFormat::apple_passwords;
  std::filesystem::path path;

  // The export at `path`, recognised by its ".csv" name and its header line
  // (Apple Passwords checked first); none for anything else, a missing or
  // unreadable file included. Never fails.
  static std::optional<ExportFile> detect(const std::filesystem::path& path);

  // The number of rows: the records less the header, split as parse splits
  // them, so a complete reading delivers exactly this many.
  util::Result<std::uint64_t, ExportFileParseFileError> count_elements() const;

  // Starts reading the rows on a task of its own, which sends them in
  // batches through a queue of row_queue_capacity batches and stops when the
  // consumer is gone. With
  // `delete_afterwards` the task removes the file once the consumer has
  // taken every row, and only when the path still names the same regular
  // file (device and inode as when it was opened) whose header is still this
  // format's; a refused or failed removal is DeleteFile, the rows taken stay
  // valid.
  ParseRun parse(bool delete_afterwards) const;

  friend bool operator==(const ExportFile& a, const ExportFile& b) {
    return a.format == b.format && same_path(a.path, b.path);
  }
};

util::json::Written to_json(const ExportFile& f);
util::Result<ExportFile, util::json::Error> from_json(const util::json::Value& v, util::json::Tag<ExportFile>);

}  // namespace vantory::password_manager
