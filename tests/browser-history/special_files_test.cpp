// Every file the history source reads lies in a folder the user or a browser
// controls. Whatever stands there in place of a regular file, each reader
// answers at once with its error and leaves no private copy behind.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "fixture.h"
#include "json_text.h"
#include "special_files.h"
#include "vantory/browser_history/history.h"
#include "vantory/browser_history/listing.h"
#include "vantory/util/json/mapping.h"
#include "watchdog.h"

namespace vantory::browser_history {
namespace {

namespace fs = std::filesystem;
using testing::TestHome;
using ::vantory::testing::FileKind;

using ::vantory::testing::json_of;

// Reduces any result to one string, "ok" on success or the JSON text of its error, so readers with
// different result types compare against one expected string.
template <class R>
std::string outcome(const R& result) {
  return result ? "ok" : json_of(result.error());
}

using testing::chromium_default;

// The regular History for both History rows, and the real database that prepare writes beside the
// -wal and -journal companions.
void write_three_visits(const fs::path& path) { testing::write_chromium_history(path, testing::numbered_visits(3, 0)); }

struct Reader {
  std::string name;
  // The path the reader opens, under the test's home.
  std::function<fs::path(const TestHome&)> path;
  // Everything else it needs; the regular file for its path.
  std::function<void(const TestHome&)> prepare;
  std::function<void(const fs::path&)> write_regular;
  // Runs the reader on the test's home and gives its outcome string.
  std::function<std::string()> read;
  std::string refused;  // the answer for a kind that is not read
};

// The whole expected error for a reader that opens an SQLite file: browser, then sqlite, lock_safe
// and io layers, ending in the text given for a file that is not regular; compared byte for byte.
std::string lock_safe_refusal(std::string_view browser) {
  return R"({"type":")" + std::string(browser) +
         R"(","details":{"type":"sqlite","details":{"type":"lock_safe","details":{"type":"io","details":")" +
         std::string(::vantory::testing::not_regular_text) + R"("}}}})";
}

// The expected error for the plain listing files, where the io error sits straight under the
// browser with no sqlite layer.
std::string listing_refusal(std::string_view browser) {
  return R"({"type":")" + std::string(browser) + R"(","details":{"type":"io","details":")" +
         std::string(::vantory::testing::not_regular_text) + R"("}})";
}

TEST(SpecialFiles, EveryReaderRefusesAllButRegularFilesAtOnceAndLeavesNoCopy) {
  // Refusing never blocks; the bound turns a hang into a failure naming
  // the test.
  vantory::testing::set_test_time_limit(std::chrono::seconds(10));
  const auto history = [](const TestHome& home) { return home.chromium_dir(Browser::chromium) / "Default/History"; };
  // Makes a path function for a file beside History by appending the suffix to its full name, so
  // Default/History and "-wal" give Default/History-wal.
  const auto companion = [history](std::string suffix) {
    return [history, suffix](const TestHome& home) { return fs::path(history(home).string() + suffix); };
  };
  const auto empty_file = [](const fs::path& p) { std::ofstream{p}; };
  // The History, -wal and -journal rows all read through this, so a special companion must fail
  // the whole history read with the same refusal as a special History.
  const auto access = [] { return outcome(try_access_history(chromium_default)); };

  const Reader readers[] = {
      {"History", history, [](const TestHome&) {}, write_three_visits, access, lock_safe_refusal("chromium")},
      {"History by count", history, [](const TestHome&) {}, write_three_visits,
       [] { return outcome(count_history(chromium_default)); }, lock_safe_refusal("chromium")},
      {"History-wal", companion("-wal"), [history](const TestHome& home) { write_three_visits(history(home)); },
       empty_file, access, lock_safe_refusal("chromium")},
      {"History-journal", companion("-journal"), [history](const TestHome& home) { write_three_visits(history(home)); },
       empty_file, access, lock_safe_refusal("chromium")},
      {"Local State", [](const TestHome& home) { return home.chromium_dir(Browser::chromium) / "Local State"; },
       [](const TestHome&) {},
       [](const fs::path& p) {
         // A Local State listing the Default profile, so the regular case has a profile to report.
         std::ofstream{p} << testing::local_state({{"Default", R"("P")"}});
       },
       [] { return outcome(get_profiles(Browser::chromium)); }, listing_refusal("chromium")},
      {"profiles.ini", [](const TestHome& home) { return home.firefox_dir() / "profiles.ini"; },
       [](const TestHome& home) { home.write(home.firefox_dir() / "a.default/places.sqlite", ""); },
       [](const fs::path& p) { std::ofstream{p} << "[Profile0]\nName=A\nPath=a.default\n"; },
       [] { return outcome(get_profiles(Browser::firefox)); }, listing_refusal("firefox")},
      {"profile store", [](const TestHome& home) { return home.firefox_dir() / "Profile Groups/store.sqlite"; },
       [](const TestHome&) {},
       [](const fs::path& p) {
         // A regular profile store holding one profile row that points at a.default.
         testing::SqliteFile store(p);
         store.exec("CREATE TABLE Profiles(path TEXT, name TEXT); INSERT INTO Profiles VALUES('a.default', 'A');");
       },
       [] { return outcome(get_profiles(Browser::firefox)); }, lock_safe_refusal("firefox")},
  };
  for (const Reader& r : readers) {
    // Each kind gets a fresh TestHome, so no file from one case is seen by the next.
    for (const FileKind kind : ::vantory::testing::file_kinds) {
      TestHome home;
      r.prepare(home);
      const fs::path path = r.path(home);
      // The folder has to exist before place puts the file of this kind into it.
      fs::create_directories(path.parent_path());
      ::vantory::testing::place(kind, path, r.write_regular);
      // Kinds that is_read accepts must read as "ok"; every other kind must give the row's
      // refusal, and the time limit set above fails the test if a reader waits on the file
      // instead.
      EXPECT_EQ(r.read(), ::vantory::testing::is_read(kind) ? "ok" : r.refused)
          << r.name << ", " << ::vantory::testing::name_of(kind);
      // Refused or read, the reader must leave no private copy in the home.
      EXPECT_TRUE(home.private_copies().empty()) << r.name << ", " << ::vantory::testing::name_of(kind);
    }
  }
}

}  // namespace
}  // namespace vantory::browser_history
