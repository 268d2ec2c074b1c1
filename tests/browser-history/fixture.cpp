#include "fixture.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "vantory/runtime/join_handle.h"

namespace vantory::browser_history::testing {

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) saved_ = old;
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (saved_) {
    ::setenv(name_.c_str(), saved_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

TestHome::TestHome() {
  home_ = root_.path() / "home";
  tmp_ = root_.path() / "tmp";
  fs::create_directories(home_);
  fs::create_directories(tmp_);
  home_env_.emplace("HOME", home_.string());
  tmp_env_.emplace("TMPDIR", tmp_.string());
  xdg_env_.emplace("XDG_CONFIG_HOME", std::nullopt);
}

TestHome::~TestHome() {
  xdg_env_.reset();
  tmp_env_.reset();
  home_env_.reset();
}

fs::path TestHome::chromium_dir(Browser b) const {
  switch (b) {
    case Browser::chrome: return home_ / ".config/google-chrome";
    case Browser::edge: return home_ / ".config/microsoft-edge";
    default: return home_ / ".config/chromium";
  }
}

void TestHome::write(const fs::path& path, std::string_view text) const {
  const fs::path full = path.is_absolute() ? path : home_ / path;
  fs::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out << text;
}

std::vector<fs::path> TestHome::private_copies() const {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(tmp_)) found.push_back(entry.path());
  return found;
}

TestMount::TestMount(const fs::path& at, const std::string& type, const std::string& options) {
  static const std::string own_namespace = [] {
    if (::unshare(CLONE_NEWNS) != 0) return "unshare: " + std::string(std::strerror(errno));
    // Mounts made here must not reach the namespace this one came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return "private mounts: " + std::string(std::strerror(errno));
    }
    return std::string();
  }();
  if (!own_namespace.empty()) {
    refusal_ = own_namespace;
  } else if (::mount("vantory-test", at.c_str(), type.c_str(), 0, options.c_str()) != 0) {
    refusal_ = "mount: " + std::string(std::strerror(errno));
  } else {
    at_ = at;
  }
}

TestMount::~TestMount() {
  if (!at_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
}

SqliteFile::SqliteFile(const fs::path& path) {
  fs::create_directories(path.parent_path());
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open fixture");
}

SqliteFile::~SqliteFile() { sqlite3_close(db_); }

void SqliteFile::exec(std::string_view sql) const {
  char* message = nullptr;
  if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "?";
    sqlite3_free(message);
    throw std::runtime_error("fixture SQL failed: " + text);
  }
}

std::string quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::vector<Visit> numbered_visits(std::size_t n, std::int64_t first) {
  std::vector<Visit> visits;
  for (std::size_t i = 0; i < n; ++i) {
    visits.push_back({quote("https://site" + std::to_string(i) + ".example/page"),
                      std::to_string(first + static_cast<std::int64_t>(i))});
  }
  return visits;
}

// As Chromium writes them (columns that later versions added included).
const char* const chromium_schema = R"sql(
CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);
CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT,url LONGVARCHAR,title LONGVARCHAR,visit_count INTEGER DEFAULT 0 NOT NULL,typed_count INTEGER DEFAULT 0 NOT NULL,last_visit_time INTEGER NOT NULL,hidden INTEGER DEFAULT 0 NOT NULL);
CREATE INDEX urls_url_index ON urls (url);
CREATE TABLE visits(id INTEGER PRIMARY KEY AUTOINCREMENT,url INTEGER NOT NULL,visit_time INTEGER NOT NULL,from_visit INTEGER,external_referrer_url TEXT,transition INTEGER DEFAULT 0 NOT NULL,segment_id INTEGER,visit_duration INTEGER DEFAULT 0 NOT NULL,incremented_omnibox_typed_score BOOLEAN DEFAULT FALSE NOT NULL,opener_visit INTEGER,originator_cache_guid TEXT,originator_visit_id INTEGER,originator_from_visit INTEGER,originator_opener_visit INTEGER,is_known_to_sync BOOLEAN DEFAULT FALSE NOT NULL,consider_for_ntp_most_visited BOOLEAN DEFAULT FALSE NOT NULL,visited_link_id INTEGER DEFAULT 0 NOT NULL,app_id TEXT);
CREATE INDEX visits_url_index ON visits (url);
CREATE INDEX visits_time_index ON visits (visit_time);
)sql";

// As Firefox writes them.
const char* const firefox_schema = R"sql(
CREATE TABLE moz_origins ( id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL, frecency INTEGER NOT NULL, recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0, block_until_ms INTEGER, block_pages_until_ms INTEGER, UNIQUE (prefix, host) );
CREATE TABLE moz_places (   id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER , guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL, url_hash INTEGER DEFAULT 0 NOT NULL , description TEXT, preview_image_url TEXT, site_name TEXT, origin_id INTEGER REFERENCES moz_origins(id), recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0);
CREATE TABLE moz_historyvisits (  id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER, visit_date INTEGER, visit_type INTEGER, session INTEGER, source INTEGER DEFAULT 0 NOT NULL, triggeringPlaceId INTEGER);
CREATE INDEX moz_historyvisits_placedateindex ON moz_historyvisits (place_id, visit_date);
)sql";

void add_chromium_visits(const SqliteFile& db, const std::vector<Visit>& visits) {
  db.exec("BEGIN");
  for (std::size_t i = 0; i < visits.size(); ++i) {
    const std::string id = std::to_string(i + 1);
    db.exec("INSERT INTO urls(id, url, title, visit_count, last_visit_time) VALUES(" + id + ", " + visits[i].url +
            ", 'title', 1, 0)");
    db.exec("INSERT INTO visits(url, visit_time, transition) VALUES(" + id + ", " + visits[i].time + ", 805306368)");
  }
  db.exec("COMMIT");
}

void add_firefox_visits(const SqliteFile& db, const std::vector<Visit>& visits) {
  db.exec("BEGIN");
  for (std::size_t i = 0; i < visits.size(); ++i) {
    const std::string id = std::to_string(i + 1);
    db.exec("INSERT INTO moz_places(id, url, title, visit_count, guid) VALUES(" + id + ", " + visits[i].url +
            ", 'title', 1, 'guid" + id + "')");
    db.exec("INSERT INTO moz_historyvisits(from_visit, place_id, visit_date, visit_type, session) VALUES(0, " + id +
            ", " + visits[i].time + ", 1, 0)");
  }
  db.exec("COMMIT");
}

void write_chromium_history(const fs::path& file, const std::vector<Visit>& visits) {
  SqliteFile db(file);
  db.exec(chromium_schema);
  add_chromium_visits(db, visits);
}

void write_firefox_places(const fs::path& file, const std::vector<Visit>& visits) {
  SqliteFile db(file);
  db.exec(firefox_schema);
  add_firefox_visits(db, visits);
}

std::string local_state(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string cache;
  for (const auto& [key, name] : entries) {
    if (!cache.empty()) cache += ",";
    cache += "\"" + key + "\":{\"active_time\":1.0,\"name\":" + name + ",\"is_using_default_name\":true}";
  }
  return R"({"browser":{"enabled_labs_experiments":[]},"profile":{"info_cache":{)" + cache +
         R"(},"last_used":"Default"},"variations_seed":"x"})";
}

std::size_t Collected::entries() const {
  std::size_t n = 0;
  for (const auto& r : results) n += r.has_value();
  return n;
}

std::size_t Collected::errors() const { return results.size() - entries(); }

Collected collect_all(const Profile& profile) {
  auto [tx, rx] = runtime::Channel<HistoryResult>::bounded(10);
  auto reader = runtime::spawn([profile, tx = std::move(tx)](std::stop_token stop) mutable {
    return collect_history(profile, std::move(tx), stop);
  });
  Collected out{{}, ok};
  while (auto item = rx.recv()) out.results.push_back(std::move(*item));
  out.outcome = reader.join().value();
  return out;
}

}  // namespace vantory::browser_history::testing
