// The application's settings files: where they live, their versioned JSON
// envelope {"version":"v1","data":…}, and how they are read and written.
// The payload is the owner's: the preferences and the filter rules each
// bring a writer record (borrowing the value) and a reader record (owning
// it).
#pragma once

#include <array>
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

// Reads the whole file (which must be UTF-8) and parses it strictly. Blocks
// the calling thread: start-up, or a command's own worker thread.
Result<util::json::Value, Error> load_from_file(const std::filesystem::path& path);

// Reader records: `Deserializable::read(value)` gives the owned payload.
template <class Deserializable>
Result<Deserializable, Error> load_from_file_as(const std::filesystem::path& path) {
  const util::json::Value text = TRY(load_from_file(path));
  return Deserializable::read(text).map_error([](util::json::Error e) { return Error::json(e); });
}

// Writes `document` compact, whole or not at all: a temporary file in the
// same directory, flushed to disk, renamed over the old file. Missing
// directories are created private (0700). The caller serialises writers of
// one file.
Result<void, Error> save_to_file(const std::filesystem::path& path, const util::json::Value& document);

namespace testing {
// Called between the flushed temporary file and the rename, so a test can
// stop the process exactly there. Not for the program's own use.
void set_before_rename(std::function<void(const std::filesystem::path& temporary)> hook);
}  // namespace testing

}  // namespace vantory::app::versioned_persistence
