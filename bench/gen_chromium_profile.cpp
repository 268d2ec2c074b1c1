// Writes a Chromium profile with a large history under a home directory of
// its own, so that HOME=<dir> makes the program see it as a user's browser:
//   <dir>/.config/chromium/Local State
//   <dir>/.config/chromium/Default/History      (Chromium's urls/visits schema)
//
//   gen_chromium_profile <dir> [--visits N] [--urls N | --distinct] [--hosts FILE]
//   gen_chromium_profile --help
//
// Defaults: 1,000,000 visits over 50,000 addresses. With --distinct every
// visit has an address of its own, no other visit's (a history whose
// addresses are all different, the largest answer for its size). With
// --hosts (one host name per line, e.g. data/registry_hosts.txt) the
// addresses lie on those hosts, so that a discovery over the profile finds
// registered services; otherwise on synthetic hosts. Every tenth address is
// a sign-in page. The output is the same for the same arguments (fixed seed).
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t seed = 20240601;
// 2024-01-01T00:00:00Z in microseconds since 1601-01-01.
constexpr std::int64_t first_visit = 13'348'540'800'000'000;
constexpr std::int64_t one_year_micros = 365LL * 24 * 3600 * 1'000'000;

const char* const schema = R"sql(
CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);
CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT,url LONGVARCHAR,title LONGVARCHAR,visit_count INTEGER DEFAULT 0 NOT NULL,typed_count INTEGER DEFAULT 0 NOT NULL,last_visit_time INTEGER NOT NULL,hidden INTEGER DEFAULT 0 NOT NULL);
CREATE TABLE visits(id INTEGER PRIMARY KEY AUTOINCREMENT,url INTEGER NOT NULL,visit_time INTEGER NOT NULL,from_visit INTEGER,external_referrer_url TEXT,transition INTEGER DEFAULT 0 NOT NULL,segment_id INTEGER,visit_duration INTEGER DEFAULT 0 NOT NULL,incremented_omnibox_typed_score BOOLEAN DEFAULT FALSE NOT NULL,opener_visit INTEGER,originator_cache_guid TEXT,originator_visit_id INTEGER,originator_from_visit INTEGER,originator_opener_visit INTEGER,is_known_to_sync BOOLEAN DEFAULT FALSE NOT NULL,consider_for_ntp_most_visited BOOLEAN DEFAULT FALSE NOT NULL,visited_link_id INTEGER DEFAULT 0 NOT NULL,app_id TEXT);
INSERT INTO meta VALUES('version', '69');
)sql";
// Created after the rows: building an index once is faster than keeping it.
const char* const indexes = R"sql(
CREATE INDEX urls_url_index ON urls (url);
CREATE INDEX visits_url_index ON visits (url);
CREATE INDEX visits_from_index ON visits (from_visit);
CREATE INDEX visits_time_index ON visits (visit_time);
)sql";

constexpr const char* usage =
    "usage: gen_chromium_profile <dir> [--visits N] [--urls N | --distinct] [--hosts FILE]\n"
    "       gen_chromium_profile --help\n"
    "Writes a Chromium profile with a large history under <dir> (a home directory:\n"
    "<dir>/.config/chromium). Defaults: 1,000,000 visits over 50,000 addresses.\n"
    "A <dir> that begins with '-' follows '--'.\n";

struct Options {
  fs::path home;
  std::uint64_t visits = 1'000'000;
  std::uint64_t urls = 50'000;
  bool distinct = false;  // one address per visit
  fs::path hosts;
  bool help = false;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::uint64_t count_of(const std::string& option, const std::string& text) {
  std::size_t end = 0;
  std::uint64_t n = 0;
  try {
    n = std::stoull(text, &end);
  } catch (const std::logic_error&) {
    end = 0;
  }
  if (end == 0 || end != text.size() || text.front() == '-') throw UsageError(option + " needs a number, not " + text);
  return n;
}

Options parse(int argc, char** argv) {
  Options o;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError(arg + " needs a value");
      return argv[++i];
    };
    // An option is never taken for the folder: "--help" as a home would
    // write a million visits into a folder of that name.
    const bool option = !options_end && arg.size() > 1 && arg.front() == '-';
    if (!option && o.home.empty()) o.home = arg;
    else if (!option) throw UsageError("unexpected argument " + arg);
    else if (arg == "--") options_end = true;
    else if (arg == "--help" || arg == "-h") o.help = true;
    else if (arg == "--visits") o.visits = count_of(arg, next());
    else if (arg == "--urls") o.urls = count_of(arg, next());
    else if (arg == "--distinct") o.distinct = true;
    else if (arg == "--hosts") o.hosts = next();
    else throw UsageError("unknown option " + arg);
  }
  if (o.help) return o;
  if (o.distinct) o.urls = o.visits;
  if (o.home.empty()) throw UsageError("no folder given");
  if (o.urls == 0) throw UsageError("--urls must be at least 1");
  return o;
}

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
  }
}

std::vector<std::string> host_names(const Options& o) {
  std::vector<std::string> hosts;
  if (!o.hosts.empty()) {
    std::ifstream in(o.hosts);
    if (!in) throw std::runtime_error("cannot read " + o.hosts.string());
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) hosts.push_back(line);
    }
  }
  if (hosts.empty()) {
    for (int i = 0; i < 2000; ++i) hosts.push_back("www.site" + std::to_string(i) + ".example");
  }
  return hosts;
}

}  // namespace

int main(int argc, char** argv) try {
  const Options o = parse(argc, argv);
  if (o.help) {
    std::cout << usage;
    return 0;
  }
  const fs::path user_data = o.home / ".config/chromium";
  fs::create_directories(user_data / "Default");
  std::ofstream(user_data / "Local State")
      << R"({"profile":{"info_cache":{"Default":{"name":"Benchmark","is_using_default_name":false}},"last_used":"Default"}})";
  const fs::path history = user_data / "Default/History";
  fs::remove(history);

  sqlite3* db = nullptr;
  check(sqlite3_open(history.c_str(), &db), db);
  check(sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr), db);
  check(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), db);
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);

  std::mt19937_64 random(seed);
  const std::vector<std::string> hosts = host_names(o);
  sqlite3_stmt* add_url = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO urls(id, url, title, visit_count, last_visit_time) VALUES(?, ?, ?, 0, 0)",
                           -1, &add_url, nullptr),
        db);
  for (std::uint64_t id = 1; id <= o.urls; ++id) {
    const std::string& host = hosts[random() % hosts.size()];
    std::string url = "https://" + host + "/";
    url += id % 10 == 0 ? "account/signin" : "articles/" + std::to_string(random() % 100000);
    // The path, not the query, tells addresses apart: a discovery drops the query.
    if (o.distinct) url += "/" + std::to_string(id);
    if (id % 3 == 0) url += "?ref=" + std::to_string(random() % 1000) + "#top";
    sqlite3_bind_int64(add_url, 1, static_cast<sqlite3_int64>(id));
    sqlite3_bind_text(add_url, 2, url.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(add_url, 3, host.c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(add_url), db);
    sqlite3_reset(add_url);
  }
  sqlite3_finalize(add_url);

  sqlite3_stmt* add_visit = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO visits(url, visit_time, transition) VALUES(?, ?, 805306368)", -1,
                           &add_visit, nullptr),
        db);
  std::vector<std::int64_t> visit_counts(o.urls + 1, 0);
  for (std::uint64_t i = 0; i < o.visits; ++i) {
    const std::uint64_t url = o.distinct ? i + 1 : 1 + random() % o.urls;
    ++visit_counts[url];
    sqlite3_bind_int64(add_visit, 1, static_cast<sqlite3_int64>(url));
    sqlite3_bind_int64(add_visit, 2, first_visit + static_cast<std::int64_t>(random() % one_year_micros));
    check(sqlite3_step(add_visit), db);
    sqlite3_reset(add_visit);
  }
  sqlite3_finalize(add_visit);
  sqlite3_stmt* set_count = nullptr;
  check(sqlite3_prepare_v2(db, "UPDATE urls SET visit_count = ? WHERE id = ?", -1, &set_count, nullptr), db);
  for (std::uint64_t id = 1; id <= o.urls; ++id) {
    sqlite3_bind_int64(set_count, 1, visit_counts[id]);
    sqlite3_bind_int64(set_count, 2, static_cast<sqlite3_int64>(id));
    check(sqlite3_step(set_count), db);
    sqlite3_reset(set_count);
  }
  sqlite3_finalize(set_count);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  check(sqlite3_exec(db, indexes, nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
  std::cout << "wrote " << o.visits << " visits over " << o.urls << " addresses to " << history.string() << "\n";
  return 0;
} catch (const UsageError& e) {
  std::cerr << "gen_chromium_profile: " << e.what() << "\n" << usage;
  return 2;
} catch (const std::exception& e) {
  std::cerr << "gen_chromium_profile: " << e.what() << "\n";
  return 1;
}
