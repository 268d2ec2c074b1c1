// "preferences.json": the versioned envelope around the Preferences record.
#pragma once

#include <filesystem>
#include <string_view>

#include "vantory/app/app.h"
#include "vantory/app/error.h"
#include "vantory/app/preferences/preferences.h"
#include "vantory/util/json/value.h"
#include "vantory/util/result.h"

namespace vantory::app::preferences::persistence {

inline constexpr std::string_view file_name = "preferences.json";

namespace file {

// The writer's record: borrows the preferences.
struct PreferencesFileSerializable {
  const Preferences& data;
  Result<util::json::Value, Error> to_json() const;
};

// The reader's record: owns what it read.
struct PreferencesFileDeserializable {
  Preferences data;
  static Result<PreferencesFileDeserializable, util::json::Error> read(const util::json::Value& v);
};

}  // namespace file

// The stored preferences; the defaults (system locale included) when the
// file is missing, unreadable or malformed. Fails only without a data
// directory. Reads nothing else and writes nothing.
Result<Preferences, Error> load_preferences(const App& app);

// Saves the whole record. A file already there that does not read (a later
// version's, a damaged one) is first kept as a backup
// ("preferences.json.bak", versioned_persistence::keep_backup).
Result<void, Error> save_preferences(const std::filesystem::path& path, const Preferences& preferences);

}  // namespace vantory::app::preferences::persistence
