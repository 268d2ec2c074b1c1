// Firefox: the profile store of newer releases, "profiles.ini", and
// places.sqlite.
#include <cstdlib>
#include <string>

#include "firefox/firefox.h"
#include "home.h"
#include "ini/parser.h"
#include "profile_id.h"
#include "sqlite/connection.h"
#include "vantory/util/io_error.h"
#include "vantory/util/text.h"

namespace vantory::browser_history::firefox {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view legacy_data_dir = ".mozilla/firefox";
// Joined to the home directory and to the XDG config base, respectively.
constexpr std::string_view xdg_data_dir = "mozilla/firefox";
constexpr std::string_view profile_groups_dir = "Profile Groups";
constexpr std::string_view profile_store_extension = "sqlite";
constexpr std::string_view profiles_ini_file = "profiles.ini";
constexpr std::string_view history_file = "places.sqlite";
constexpr std::string_view profile_section_prefix = "Profile";
// A store profile is flagged as the default when its path contains this text anywhere.
constexpr std::string_view default_release_marker = "default-release";
constexpr std::string_view store_query = "\n    SELECT path, name\n    FROM Profiles\n";

bool entry_exists(const fs::path& p) {
  std::error_code ec;
  // The error_code overload of status makes any failure read as "absent".
  return fs::exists(fs::status(p, ec));
}

// Ids are split at '/': an empty id, a NUL byte or a ".." component would
// lead the path out of the profile's own directory.
bool climbs_or_is_empty(std::string_view id) {
  // Absolute ids are not refused here: "/a/b" splits into "", "a" and "b", so resolve handles
  // them. The loop runs while pos <= size, so the final component is checked too. For example,
  // "a/.." reaches ".." at pos 2 and returns true.
  if (id.empty() || id.find('\0') != std::string_view::npos) return true;
  std::size_t pos = 0;
  while (pos <= id.size()) {
    const std::size_t end = std::min(id.find('/', pos), id.size());
    if (id.substr(pos, end - pos) == "..") return true;
    pos = end + 1;
  }
  return false;
}

// The store's file: the first entry of "Profile Groups", in the order the
// system lists them, whose extension is exactly "sqlite".
std::optional<fs::path> find_profile_store(const fs::path& data_dir) {
  std::error_code ec;
  // A missing or unreadable directory means there is no store, not an error.
  fs::directory_iterator it(data_dir / profile_groups_dir, ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // An error while advancing ends the search with no store, even if a later entry would have
    // matched.
    if (ec) return std::nullopt;
    const std::string name = it->path().filename().native();
    const std::size_t dot = name.rfind('.');
    // A name with no dot, or a hidden name such as ".sqlite", is skipped. The extension must match
    // exactly, so "x.SQLITE" does not count.
    if (dot == std::string::npos || dot == 0) continue;
    if (std::string_view(name).substr(dot + 1) == profile_store_extension) return it->path();
  }
  if (ec) return std::nullopt;
  return std::nullopt;
}

// Every row must map: a NULL or non-text path or name fails the listing.
Result<std::vector<Profile>, sqlite::AccessError> read_store(const sqlite::Connection& db) {
  // Any failure to prepare, step or read a column ends the read with an AccessError, and no
  // partial list is returned.
  sqlite::Statement statement = TRY(db.prepare(store_query));
  std::vector<Profile> profiles;
  while (TRY(statement.step())) {
    const std::string path(TRY(statement.column_text(0)));
    // Names are trimmed here; a name that is only white space becomes no name.
    const std::string_view name = util::trim_unicode_white_space(TRY(statement.column_text(1)));
    profiles.push_back(
        Profile{Browser::firefox, BrowserProfile{name.empty() ? std::nullopt : std::optional<std::string>(name), path,
                                                 path.find(default_release_marker) != std::string::npos}});
  }
  return profiles;
}

Result<std::vector<Profile>, sqlite::Error> query_store(const fs::path& store) {
  // Opening can fail with sqlite::Error. read_store then runs on the connection's thread through
  // call, and its AccessError is flattened to Database text.
  const auto connection = TRY(sqlite::AsyncReadonlyConnection::open(store));
  return connection.call([](sqlite::Connection& db) -> Result<std::vector<Profile>, sqlite::Error> {
    return read_store(db).map_error(
        [](const sqlite::AccessError& e) -> sqlite::Error { return sqlite::Database{e.to_string()}; });
  });
}

bool store_lists(const fs::path& data_dir, std::string_view id) {
  // Every failure to find, open or read the store answers false, so an absolute id is then
  // refused. The store is read anew on each call.
  const auto store = find_profile_store(data_dir);
  if (!store) return false;
  auto profiles = query_store(*store);
  if (!profiles) return false;
  for (const Profile& p : *profiles) {
    if (p.profile.id == id) return true;
  }
  return false;
}

// The id of a "profiles.ini" profile: the last component of its Path
// (trailing separators and "." components ignored), or the whole Path when
// there is none or it is "..".
std::string legacy_id(std::string_view path) {
  // Examples: "Profiles/abc.default" gives "abc.default", and "abc/./" gives "abc". Both "/" and
  // "a/.." are returned whole, and resolve then refuses them. An absolute "/x/y" gives "y", which
  // is looked up under the data directory.
  std::string_view last;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    const std::size_t end = std::min(path.find('/', pos), path.size());
    const std::string_view part = path.substr(pos, end - pos);
    if (!part.empty() && part != ".") last = part;
    pos = end + 1;
  }
  if (last.empty() || last == "..") return std::string(path);
  return std::string(last);
}

enum class AbsoluteIds { from_store, refused };

// The climb check comes first, which also guarantees id.front() has a character. Absolute ids are
// handled apart, because joining one to data_dir would replace data_dir entirely. They are allowed
// only with from_store, and only when the store lists the id.
Result<fs::path, sqlite::Error> resolve(const fs::path& data_dir, const BrowserProfile& profile, AbsoluteIds absolute) {
  const std::string& id = profile.id;
  if (climbs_or_is_empty(id)) return Err{unsafe_profile_id_error()};
  if (id.front() == '/') {
    if (absolute == AbsoluteIds::refused || !store_lists(data_dir, id)) {
      return Err{unsafe_profile_id_error()};
    }
    return fs::path(id) / history_file;
  }
  return data_dir / id / history_file;
}

Result<std::vector<Profile>, GetProfilesError> query_profiles_ini(const fs::path& data_dir) {
  auto text = read_profile_list(data_dir / profiles_ini_file);
  if (!text) {
    if (is_permission_denied(text.error())) return Err{PermissionDenied{}};
    return Err{Io{util::io_error_text(text.error())}};
  }
  auto ini = ini::Parser::parse(*text);
  if (!ini) return Err{IniParse{ini.error().to_string()}};

  std::vector<Profile> profiles;
  for (const std::string& section : ini->sections()) {
    // Sections are matched by prefix only. Ones without a Path are skipped silently.
    if (!section.starts_with(profile_section_prefix)) continue;
    const auto path = ini->get(section, "Path");
    if (!path) continue;
    const auto name = ini->get(section, "Name");
    // Unlike store names, the Name value is used untrimmed. Only Default=1 flags the default.
    BrowserProfile profile{name ? std::optional<std::string>(*name) : std::nullopt, legacy_id(*path),
                           ini->get(section, "Default") == "1"};
    // A profile whose id would lead elsewhere has no history here to read.
    auto database = resolve(data_dir, profile, AbsoluteIds::refused);
    // Refused ids are dropped from the list rather than failing it.
    if (!database) continue;
    std::error_code ec;
    const fs::file_status status = fs::status(*database, ec);
    // A missing places.sqlite only drops the profile. Any other status error fails the whole
    // listing.
    if (ec && status.type() != fs::file_type::not_found) return Err{Io{util::io_error_text(ec)}};
    if (!fs::exists(status)) continue;
    profiles.push_back(Profile{Browser::firefox, std::move(profile)});
  }
  return profiles;
}

}  // namespace

// Count query, row query yielding url, visit date and place id, the table "moz_places", and visit
// dates counted from 1970.
const HistorySchema history_schema{
    "\n    SELECT COUNT(*)\n    FROM moz_historyvisits\n",
    "\n    SELECT moz_places.url, moz_historyvisits.visit_date, moz_places.id\n    FROM moz_places\n"
    "        JOIN moz_historyvisits\n            ON moz_places.id = moz_historyvisits.place_id\n",
    "moz_places",
    VisitEpoch::unix_1970,
};

std::optional<fs::path> data_dir() {
  auto home = home_directory();
  // Without a home directory there is no data directory, whatever XDG_CONFIG_HOME says.
  if (!home) return std::nullopt;
  fs::path legacy = *home / legacy_data_dir;
  // The legacy directory wins whenever it exists, even if the XDG one also exists.
  if (entry_exists(legacy)) return legacy;
  // XDG base directories: a relative XDG_CONFIG_HOME is to be ignored.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An empty or relative value falls through to ~/.config.
  if (xdg && *xdg == '/') return fs::path(xdg) / xdg_data_dir;
  return *home / ".config" / xdg_data_dir;
}

Result<fs::path, sqlite::Error> history_database_path(const fs::path& data_dir, const BrowserProfile& profile) {
  // Unlike profiles.ini entries, ids given here may be absolute when the store lists them.
  return resolve(data_dir, profile, AbsoluteIds::from_store);
}

Result<std::vector<Profile>, GetProfilesError> list_profiles() {
  const auto dir = data_dir();
  if (!dir) return Err{MissingHomeDirectory{}};

  // The cases are as follows. If the store lists profiles, those are returned. If the store is
  // empty or failed, "profiles.ini" is used when it exists, and a store error is then discarded.
  std::optional<sqlite::Error> store_error;
  const auto store = find_profile_store(*dir);
  if (store) {
    auto listed = query_store(*store);
    if (listed && !listed->empty()) return std::move(listed).value();
    if (!listed) store_error = std::move(listed).error();
  }
  // Most Firefox installations on Linux have only "profiles.ini".
  if (!entry_exists(*dir / profiles_ini_file)) {
    // With no "profiles.ini", a failed store is reported as such, and the absence of both files is
    // reported as missing_profiles_database.
    if (store_error) return Err{SqliteFailure{std::move(*store_error)}};
    if (!store) return Err{MissingProfilesDatabase{}};
  }
  // This is also reached when the store read succeeded but was empty and "profiles.ini" is absent.
  // The listing then fails with whatever reading the missing file yields.
  return query_profiles_ini(*dir);
}

}  // namespace vantory::browser_history::firefox
