/*
 * Converts Preferences to and from the versioned envelope and reads or writes the preferences
 * file.
 */
#include "vantory/app/preferences/persistence.h"

#include "vantory/app/versioned_persistence.h"
#include "vantory/util/json/mapping.h"

namespace vantory::app::preferences::persistence {

namespace vp = versioned_persistence;

namespace file {

Result<util::json::Value, Error> PreferencesFileSerializable::to_json() const {
  auto value = util::json::to_value(data);
  if (!value) return Err{Error::message(value.error().to_string())};
  return vp::write_envelope(std::move(value).value());
}

Result<PreferencesFileDeserializable, util::json::Error> PreferencesFileDeserializable::read(
    const util::json::Value& v) {
  return PreferencesFileDeserializable{TRY(vp::read_envelope<Preferences>(v))};
}

}  // namespace file

Result<Preferences, Error> load_preferences(const App& app) {
  const auto path = TRY(vp::get_file_path(app, file_name));
  auto loaded = vp::load_from_file_as<file::PreferencesFileDeserializable>(path);
  // Any load failure falls back to the defaults, with the locale taken from the environment; only
  // a failure to get the path is returned as an error.
  if (!loaded) return default_preferences();
  return std::move(loaded->data);
}

Result<void, Error> save_preferences(const std::filesystem::path& path, const Preferences& preferences) {
  // A serialization failure is returned before the file is touched.
  const auto document = TRY(file::PreferencesFileSerializable{preferences}.to_json());
  return vp::save_to_file_keeping_unreadable<file::PreferencesFileDeserializable>(path, document);
}

}  // namespace vantory::app::preferences::persistence
