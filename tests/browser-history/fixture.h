// Fixtures built by the tests: a temporary home directory (HOME and TMPDIR
// point into it while a test runs) and real SQLite files in the browsers'
// own schemas.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temp_dir.h"
#include "vantory/browser_history/browser.h"
#include "vantory/browser_history/history.h"

namespace vantory::browser_history::testing {

namespace fs = std::filesystem;

// Sets an environment variable (nullopt: unsets it) and restores it.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// A fresh directory holding home/ (HOME) and tmp/ (TMPDIR, where the
// private copies go); XDG_CONFIG_HOME is unset. Removed afterwards.
class TestHome {
 public:
  TestHome();
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;
  ~TestHome();

  const fs::path& home() const { return home_; }
  const fs::path& tmp() const { return tmp_; }
  fs::path chromium_dir(Browser b) const;  // e.g. ~/.config/chromium
  fs::path firefox_dir() const { return home_ / ".mozilla/firefox"; }

  // Writes `text` to `path` (absolute, or relative to home), creating folders.
  void write(const fs::path& path, std::string_view text) const;

  // Private database copies still present in tmp/.
  std::vector<fs::path> private_copies() const;

 private:
  ::vantory::testing::TempDir root_;
  fs::path home_, tmp_;
  std::optional<ScopedEnv> home_env_, tmp_env_, xdg_env_;
};

// A database written with the SQLite C API (created with its folders).
class SqliteFile {
 public:
  explicit SqliteFile(const fs::path& path);
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;
  ~SqliteFile();
  void exec(std::string_view sql) const;
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// One visit row as SQL literals, so a row can hold NULL, text or a real
// where the browser would write an address and an integer.
struct Visit {
  std::string url;   // e.g. "'https://a.example/'" or "NULL"
  std::string time;  // e.g. "13300000000000000" or "'soon'"
};
std::string quote(std::string_view text);
// n visits to https://site<i>.example/page, time `first` + i.
std::vector<Visit> numbered_visits(std::size_t n, std::int64_t first);

extern const char* const chromium_schema;
extern const char* const firefox_schema;
// Creates the tables and inserts the visits, one address row per visit.
void add_chromium_visits(const SqliteFile& db, const std::vector<Visit>& visits);
void add_firefox_visits(const SqliteFile& db, const std::vector<Visit>& visits);
void write_chromium_history(const fs::path& file, const std::vector<Visit>& visits);
void write_firefox_places(const fs::path& file, const std::vector<Visit>& visits);

// "Local State" naming the profiles (key, name JSON) in this order.
std::string local_state(const std::vector<std::pair<std::string, std::string>>& entries);

// A file system mounted over a directory for one test. The process first
// moves to a mount namespace of its own, so that no mount shows outside it
// or outlives it; threads started afterwards share it. Mounting takes
// privileges a test run may not have: refusal() then tells why, for the
// test to skip.
class TestMount {
 public:
  TestMount(const fs::path& at, const std::string& type, const std::string& options);
  TestMount(const TestMount&) = delete;
  TestMount& operator=(const TestMount&) = delete;
  ~TestMount();

  const std::optional<std::string>& refusal() const { return refusal_; }

 private:
  fs::path at_;
  std::optional<std::string> refusal_;
};

// Reads a profile's whole history through a bounded channel, as the data
// source does; the reader runs on a task of its own.
struct Collected {
  std::vector<HistoryResult> results;
  Result<void, BrowserCollectHistoryError> outcome;
  std::size_t entries() const;
  std::size_t errors() const;
};
Collected collect_all(const Profile& profile);

// A Chromium visit time (microseconds since 1601) for a Unix time in seconds.
inline std::string chromium_time(std::int64_t unix_seconds) {
  return std::to_string((unix_seconds + 11'644'473'600) * 1'000'000);
}

// The profile most tests read: Chromium's default one.
inline const Profile chromium_default{Browser::chromium, {"Person", "Default", true}};

}  // namespace vantory::browser_history::testing
