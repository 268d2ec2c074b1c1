// The Chromium family: Chrome, Chromium and Edge share one layout.
#include <map>
#include <string>

#include "chromium/chromium.h"
#include "home.h"
#include "profile_id.h"
#include "vantory/util/io_error.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/text.h"

namespace vantory::browser_history::chromium {

namespace fs = std::filesystem;
namespace json = util::json;

namespace {

constexpr std::string_view local_state_file = "Local State";
constexpr std::string_view history_file = "History";
constexpr std::string_view default_profile_id = "Default";

// The parts of "Local State" that are read; everything else is ignored.
struct ProfileMetadata {
  std::string name;
  static constexpr std::string_view json_name = "ProfileMetadata";
  static constexpr auto json_fields() { return std::tuple{json::field("name", &ProfileMetadata::name)}; }
};
struct ProfileInfo {
  // Kept as a raw value so it can be checked to be an object and walked member by member,
  // duplicate keys included.
  json::Value info_cache;  // an object: profile directory name -> metadata
  static constexpr std::string_view json_name = "ProfileInfo";
  static constexpr auto json_fields() { return std::tuple{json::field("info_cache", &ProfileInfo::info_cache)}; }
};
struct LocalState {
  ProfileInfo profile;
  static constexpr std::string_view json_name = "LocalState";
  static constexpr auto json_fields() { return std::tuple{json::field("profile", &LocalState::profile)}; }
};

// One plain directory name: nothing that climbs, descends or is empty.
bool is_plain_directory_name(std::string_view id) {
  // "Default" and "Profile 1" pass, while "", "..", "a/b" and "a\0b" fail. The check runs before
  // the id is joined to the user data directory.
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

}  // namespace

// Count query, row query yielding url, visit time and url id, the table "urls", and visit times
// counted from 1601.
const HistorySchema history_schema{
    "\n    SELECT COUNT(*)\n    FROM visits\n",
    "\n    SELECT urls.url, visits.visit_time, urls.id\n    FROM urls\n        JOIN visits\n"
    "            ON urls.id = visits.url\n",
    "urls",
    VisitEpoch::chromium_1601,
};

std::optional<fs::path> user_data_dir(Browser browser) {
  auto home = home_directory();
  if (!home) return std::nullopt;
  switch (browser) {
    case Browser::chrome: return *home / ".config/google-chrome";
    case Browser::edge: return *home / ".config/microsoft-edge";
    // Chromium, and any other value passed in spite of the precondition, map to
    // ~/.config/chromium.
    default: return *home / ".config/chromium";
  }
}

Result<fs::path, sqlite::Error> history_database_path(const fs::path& user_data_dir, const BrowserProfile& profile) {
  // Refused before joining, so the path cannot leave the user data directory.
  if (!is_plain_directory_name(profile.id)) return Err{unsafe_profile_id_error()};
  return user_data_dir / profile.id / history_file;
}

Result<std::vector<Profile>, GetProfilesError> list_profiles(Browser browser) {
  const auto dir = user_data_dir(browser);
  if (!dir) return Err{MissingHomeDirectory{}};

  auto text = read_profile_list(*dir / local_state_file);
  if (!text) {
    if (is_permission_denied(text.error())) return Err{PermissionDenied{}};
    return Err{Io{util::io_error_text(text.error())}};
  }
  auto state = json::read_text<LocalState>(*text);
  if (!state) return Err{Json{state.error().to_string()}};
  const json::Value& cache = state->profile.info_cache;
  // A missing or non-object info_cache fails the listing. A present but empty object yields an
  // empty list.
  if (!cache.is_object()) return Err{Json{json::Error::invalid_type(cache, "a map").to_string()}};

  // Ascending byte order of the keys; a key given twice keeps its later
  // value.
  std::map<std::string_view, const json::Value*> entries;
  // The map holds views into cache, which lives in state until the function returns. For example,
  // keys "b", "a", "b" give the entries a and the second b.
  for (const json::Member& m : cache.as_object()) entries.insert_or_assign(m.key, &m.value);

  std::vector<Profile> profiles;
  profiles.reserve(entries.size());
  for (const auto& [key, value] : entries) {
    auto metadata = json::read<ProfileMetadata>(*value);
    // One malformed entry fails the whole listing; nothing partial is returned.
    if (!metadata) return Err{Json{metadata.error().to_string()}};
    // A name made only of white space becomes no name. Only the key spelled exactly "Default" is
    // flagged as the default, so "default" is not.
    const std::string_view name = util::trim_unicode_white_space(metadata->name);
    profiles.push_back(Profile{browser, BrowserProfile{name.empty() ? std::nullopt : std::optional<std::string>(name),
                                                       std::string(key), key == default_profile_id}});
  }
  return profiles;
}

}  // namespace vantory::browser_history::chromium
