// The application's settings files: where they live, their versioned JSON
// envelope {"version":"v1","data":…}, and how they are read and written.
// The payload is the owner's: the preferences and the filter rules each
// bring a writer record (borrowing the value) and a reader record (owning
// it).
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vantory/app/app.h"
#include "vantory/app/error.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/result.h"

namespace vantory::app::versioned_persistence {

// The user data directory: $XDG_DATA_HOME when it is an absolute path, else
// the home directory ($HOME when not empty, else the user database's entry)
// with ".local/share". None without a home directory.
std::optional<std::filesystem::path> user_data_dir();

// The application data directory (the user data directory and the
// application identifier) joined with `file_name`; looked up anew each time.
Result<std::filesystem::path, Error> get_file_path(const App& app, std::string_view file_name);

inline constexpr std::array<std::string_view, 1> versions{"v1"};

// Reads the envelope around a payload of type T. Keys in either order, other
// keys skipped, both required, each at most once; also [version, data].
template <class T>
Result<T, util::json::Error> read_envelope(const util::json::Value& v) {
  static constexpr util::json::AdjacentlyTagged form{"VersionedFile", "version", "data", versions};
  return util::json::read_adjacently_tagged<T>(
      v, form, [](std::size_t, const util::json::Value& data) { return util::json::read<T>(data); });
}

// The envelope around a payload, as written: "version" first.
util::json::Value write_envelope(util::json::Value data);

// The most a settings file may hold; no file the program writes comes near.
inline constexpr std::size_t max_file_bytes = 64 * 1024 * 1024;

// Reads the whole file (a regular file of at most max_file_bytes, UTF-8)
// and parses it strictly; a FIFO or a device in its place is refused
// without waiting. Blocks the calling thread: start-up, or a command's own
// worker thread.
Result<util::json::Value, Error> load_from_file(const std::filesystem::path& path);

// Reader records: `Deserializable::read(value)` gives the owned payload.
template <class Deserializable>
Result<Deserializable, Error> load_from_file_as(const std::filesystem::path& path) {
  const util::json::Value text = TRY(load_from_file(path));
  return Deserializable::read(text).map_error([](util::json::Error e) { return Error::json(e); });
}

// Where a save of `path` writes: the regular file that a symbolic link at
// `path` leads to (settings kept elsewhere, linked into the data
// directory), else `path` itself.
std::filesystem::path write_target(const std::filesystem::path& path);

// A file that does not read is kept under these names before a save
// replaces it: "<name>.bak" the newest, then "<name>.bak.1" up to
// "<name>.bak.<max_backups - 1>" the oldest.
inline constexpr std::string_view backup_suffix = ".bak";
inline constexpr std::size_t max_backups = 5;
std::filesystem::path backup_path(const std::filesystem::path& file, std::size_t n);

// Moves `file` to the backup name ".bak"; earlier backups each move one name
// up, and only when all max_backups names are taken does the oldest go.
// Answers the backup's path.
Result<std::filesystem::path, Error> keep_backup(const std::filesystem::path& file);

// Writes `document` compact, whole or not at all: a temporary file beside
// the write target (write_target), flushed to disk, renamed over it. The
// data directory is created private (0700), its missing ancestors as the
// umask has it. A file already there that `reads` refuses is first kept as
// a backup (keep_backup), which the log says once. The caller serialises
// writers of one file.
Result<void, Error> save_to_file(const std::filesystem::path& path, const util::json::Value& document,
                                 const std::function<bool(const std::filesystem::path&)>& reads);

// save_to_file for an owner's file: what is there reads when it reads as
// Deserializable.
template <class Deserializable>
Result<void, Error> save_to_file_keeping_unreadable(const std::filesystem::path& path,
                                                    const util::json::Value& document) {
  return save_to_file(path, document, [](const std::filesystem::path& file) {
    return load_from_file_as<Deserializable>(file).has_value();
  });
}

// Removes the temporary files that interrupted saves of `path` left beside
// its write target: those of our own naming whose saving process no longer
// runs. Anything else stays.
void remove_stale_temporaries(const std::filesystem::path& path) noexcept;

namespace testing {
// Called between the flushed temporary file and the rename, so a test can
// stop the process exactly there. Not for the program's own use.
void set_before_rename(std::function<void(const std::filesystem::path& temporary)> hook);
}  // namespace testing

}  // namespace vantory::app::versioned_persistence
