// Counting, access checks and streaming of visits from fixture profiles.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
#include <string>

#include "fixture.h"
#include "json_text.h"
#include "vantory/browser_history/history.h"
#include "vantory/runtime/join_handle.h"
#include "vantory/util/json/mapping.h"

namespace vantory::browser_history {
namespace {

namespace fs = std::filesystem;
using testing::collect_all;
using testing::numbered_visits;
using testing::quote;
using testing::SqliteFile;
using testing::TestHome;
using testing::Visit;

using ::vantory::testing::json_of;

using testing::chromium_default;
const Profile firefox_default{Browser::firefox, {"default", "abc.default-release", true}};

fs::path history_of(const TestHome& home, const Profile& p) {
  if (p.browser == Browser::firefox) return home.firefox_dir() / p.profile.id / "places.sqlite";
  return home.chromium_dir(p.browser) / p.profile.id / "History";
}

void write_history(const TestHome& home, const Profile& p, const std::vector<Visit>& visits) {
  if (p.browser == Browser::firefox) {
    testing::write_firefox_places(history_of(home, p), visits);
  } else {
    testing::write_chromium_history(history_of(home, p), visits);
  }
}

TEST(History, CountsAndStreamsEveryVisitAcrossBatchBoundaries) {
  for (const Profile& profile :
       {chromium_default, firefox_default, Profile{Browser::edge, {std::nullopt, "Profile 1", false}}}) {
    for (std::size_t n : {0, 1, 49, 50, 51, 100, 101}) {
      SCOPED_TRACE(std::string(name_of(profile.browser)) + " with " + std::to_string(n) + " visits");
      TestHome home;
      write_history(home, profile, numbered_visits(n, 13'300'000'000'000'000));
      EXPECT_TRUE(try_access_history(profile));
      EXPECT_EQ(count_history(profile).value(), n);

      const auto collected = collect_all(profile);
      EXPECT_TRUE(collected.outcome);
      ASSERT_EQ(collected.results.size(), n);
      std::set<std::string> urls;
      for (const auto& r : collected.results) urls.insert(r.value().url.href());
      EXPECT_EQ(urls.size(), n);  // every visit once
      if (n > 0) {
        EXPECT_TRUE(urls.contains("https://site" + std::to_string(n - 1) + ".example/page"));
      }
      EXPECT_TRUE(home.private_copies().empty());
    }
  }
}

TEST(History, EveryVisitOfAnAddressCarriesItsOneNumberHoweverManyAddressesCameBetween) {
  // Tens of thousands of addresses visited once each, then the first, the
  // second and the last of them visited again.
  constexpr std::size_t addresses = 70'000;
  TestHome home;
  {
    SqliteFile db(history_of(home, chromium_default));
    db.exec(testing::chromium_schema);
    db.exec("BEGIN");
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(addresses) +
            ") INSERT INTO urls(id, url, title, visit_count, last_visit_time) "
            "SELECT i, 'https://site' || i || '.example/page', 'title', 1, 0 FROM n");
    db.exec(
        "INSERT INTO visits(url, visit_time, transition) SELECT id, 13300000000000000 + id, 0 FROM urls ORDER BY id");
    db.exec(
        "INSERT INTO visits(url, visit_time, transition) VALUES (1, 13400000000000000, 0), "
        "(2, 13400000000000001, 0), (" +
        std::to_string(addresses) + ", 13400000000000002, 0)");
    db.exec("COMMIT");
  }
  const auto collected = collect_all(chromium_default);
  ASSERT_TRUE(collected.outcome);
  ASSERT_EQ(collected.entries(), addresses + 3);
  EXPECT_EQ(collected.results.back().value().url.href(), "https://site" + std::to_string(addresses) + ".example/page");

  std::map<std::string, std::set<std::int64_t>> numbers_of;
  std::set<std::int64_t> numbers;
  for (const auto& r : collected.results) {
    numbers_of[r.value().url.href()].insert(r.value().address_id);
    numbers.insert(r.value().address_id);
  }
  EXPECT_EQ(numbers.size(), addresses);  // one per address
  for (const std::string& site : {std::string("1"), std::string("2"), std::to_string(addresses)}) {
    const std::string href = "https://site" + site + ".example/page";
    EXPECT_EQ(numbers_of[href].size(), 1u) << href;
  }
}

TEST(History, VisitTimesFollowEachBrowsersEpoch) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  struct Row {
    Browser browser;
    std::int64_t stored;
    std::optional<std::string_view> expected;  // none: an entry error
  };
  const Row rows[] = {
      {Browser::chromium, 13'441'646'793'421'478, "2026-12-13T14:46:33.421478Z"},
      {Browser::chromium, 0, "1601-01-01T00:00:00Z"},
      {Browser::chromium, 11'644'473'600'000'000, "1970-01-01T00:00:00Z"},
      {Browser::chromium, -1, "1600-12-31T23:59:59.999999Z"},
      {Browser::chromium, max, std::nullopt},
      {Browser::firefox, 1'797'173'284'647'142, "2026-12-13T14:48:04.647142Z"},
      {Browser::firefox, 0, "1970-01-01T00:00:00Z"},
      {Browser::firefox, -1, "1969-12-31T23:59:59.999999Z"},
      {Browser::firefox, min, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(name_of(r.browser)) + " " + std::to_string(r.stored));
    TestHome home;
    const Profile& profile = r.browser == Browser::firefox ? firefox_default : chromium_default;
    write_history(home, profile, {{quote("https://a.example/"), std::to_string(r.stored)}});
    const auto collected = collect_all(profile);
    ASSERT_TRUE(collected.outcome);
    ASSERT_EQ(collected.results.size(), 1u);
    if (r.expected) {
      EXPECT_EQ(collected.results[0].value().date.to_rfc3339_z(), *r.expected);
    } else {
      EXPECT_EQ(
          json_of(collected.results[0].error()),
          R"({"type":")" + std::string(name_of(r.browser)) +
              R"(","details":{"type":"sqlite","details":{"type":"database","details":"column 1: visit time out of range"}}})");
    }
  }
}

TEST(History, UnreadableRowsAreEntryErrorsAndReadingGoesOn) {
  const std::vector<Visit> visits{
      {quote("https://before.example/"), "13300000000000000"},
      {"NULL", "13300000000000001"},
      {quote("relative/path"), "13300000000000002"},
      {quote("https://alice:hunter2@exa mple.com/login"), "13300000000000003"},
      {quote("https://time.example/"), quote("yesterday")},
      {quote("https://real.example/"), "1.5"},
      {"x'00ff'", "13300000000000004"},
      {quote("https://after.example/"), "13300000000000005"},
  };
  for (const Profile& profile : {chromium_default, firefox_default}) {
    SCOPED_TRACE(name_of(profile.browser));
    TestHome home;
    write_history(home, profile, visits);
    const auto collected = collect_all(profile);
    ASSERT_TRUE(collected.outcome);
    ASSERT_EQ(collected.results.size(), visits.size());
    EXPECT_EQ(collected.entries(), 2u);

    std::multiset<std::string> details;
    for (const auto& r : collected.results) {
      if (r) continue;
      EXPECT_EQ(r.error().browser, profile.browser);
      const std::string text = json_of(r.error());
      EXPECT_EQ(text.find("hunter2"), std::string::npos) << "an error text quotes a credential";
      details.insert(
          util::json::to_value(r.error()).value().find("details")->find("details")->find("details")->as_string());
    }
    const std::string url_column = "column 0 (url)";
    const std::string time_column =
        profile.browser == Browser::firefox ? "column 1 (visit_date)" : "column 1 (visit_time)";
    EXPECT_EQ(details, (std::multiset<std::string>{
                           url_column + ": expected text, found null",
                           url_column + ": not an absolute web address (relative URL without a base)",
                           url_column + ": not an absolute web address (invalid domain character)",
                           time_column + ": expected an integer, found text",
                           time_column + ": expected an integer, found a real number",
                           url_column + ": expected text, found a blob",
                       }));
  }
}

TEST(History, AFailedStepEndsTheStreamWithSuccess) {
  // A view over the real table whose third row fails while the statement
  // steps (integer overflow in abs()).
  TestHome home;
  {
    SqliteFile db(history_of(home, chromium_default));
    db.exec(testing::chromium_schema);
    testing::add_chromium_visits(db, numbered_visits(120, 13'300'000'000'000'000));
    db.exec(
        "ALTER TABLE urls RENAME TO stored_urls;"
        "CREATE VIEW urls AS SELECT id, CASE WHEN id = 3 THEN abs(-9223372036854775807 - 1) "
        "ELSE url END AS url FROM stored_urls;");
  }
  const auto collected = collect_all(chromium_default);
  ASSERT_TRUE(collected.outcome);
  ASSERT_FALSE(collected.results.empty());
  EXPECT_LT(collected.results.size(), 120u);
  EXPECT_EQ(collected.errors(), 1u);
  ASSERT_FALSE(collected.results.back());  // the failed step is the last result
  EXPECT_EQ(
      json_of(collected.results.back().error()),
      R"js({"type":"chromium","details":{"type":"sqlite","details":{"type":"database","details":"integer overflow (SQLite error 1)"}}})js");
  EXPECT_TRUE(home.private_copies().empty());
}

TEST(History, ReadsRowsStillInTheLogWhileAWriterHoldsTheDatabase) {
  TestHome home;
  const fs::path places = history_of(home, firefox_default);
  SqliteFile writer(places);
  writer.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
  writer.exec(testing::firefox_schema);
  testing::add_firefox_visits(writer, numbered_visits(75, 1'700'000'000'000'000));
  ASSERT_GT(fs::file_size(places.string() + "-wal"), 0u);

  EXPECT_EQ(count_history(firefox_default).value(), 75u);
  const auto collected = collect_all(firefox_default);
  EXPECT_TRUE(collected.outcome);
  EXPECT_EQ(collected.entries(), 75u);
  // The writer's files are untouched: the log is still there, unmerged.
  EXPECT_GT(fs::file_size(places.string() + "-wal"), 0u);
  EXPECT_TRUE(home.private_copies().empty());
}

TEST(History, ReadsTheCommittedStateWhileAWriterIsMidTransaction) {
  // A rollback journal copied in the middle of a transaction is hot: the
  // copy is rolled back to the last commit instead of failing to open.
  TestHome home;
  const fs::path history = history_of(home, chromium_default);
  SqliteFile writer(history);
  writer.exec("PRAGMA journal_mode = DELETE; PRAGMA cache_size = 10;");
  writer.exec(testing::chromium_schema);
  testing::add_chromium_visits(writer, numbered_visits(500, 13'300'000'000'000'000));
  writer.exec("BEGIN; UPDATE urls SET title = hex(randomblob(400)); DELETE FROM visits WHERE id > 100;");
  ASSERT_TRUE(fs::exists(history.string() + "-journal"));

  EXPECT_EQ(count_history(chromium_default).value(), 500u);
  EXPECT_EQ(collect_all(chromium_default).entries(), 500u);
  writer.exec("ROLLBACK");
  EXPECT_TRUE(home.private_copies().empty());
}

TEST(History, ADroppedReceiverEndsTheReaderWithSuccess) {
  TestHome home;
  write_history(home, chromium_default, numbered_visits(500, 13'300'000'000'000'000));
  auto [tx, rx] = runtime::Channel<HistoryResult>::bounded(10);
  auto reader =
      runtime::spawn([tx = std::move(tx)]() mutable { return collect_history(chromium_default, std::move(tx)); });
  ASSERT_TRUE(rx.recv().has_value());
  rx = {};
  EXPECT_TRUE(reader.join().value());
  EXPECT_TRUE(home.private_copies().empty());
}

TEST(History, WholeOperationFailures) {
  TestHome home;
  // Not a history database of the browser: no visits table.
  SqliteFile(history_of(home, chromium_default)).exec("CREATE TABLE other(x)");

  EXPECT_EQ(
      json_of(count_history(chromium_default).error()),
      R"js({"type":"chromium","details":{"type":"sqlite","details":{"type":"database","details":"no such table: visits (SQLite error 1)"}}})js");
  EXPECT_EQ(
      json_of(collect_all(chromium_default).outcome.error()),
      R"js({"type":"chromium","details":{"type":"sqlite","details":{"type":"database","details":"no such table: urls (SQLite error 1)"}}})js");
  EXPECT_TRUE(try_access_history(chromium_default));  // opening runs no statement

  // A profile whose history file is missing.
  const std::string missing =
      R"js({"type":"firefox","details":{"type":"sqlite","details":{"type":"lock_safe","details":{"type":"io","details":"No such file or directory (os error 2)"}}}})js";
  EXPECT_EQ(json_of(try_access_history(firefox_default).error()), missing);
  EXPECT_EQ(json_of(count_history(firefox_default).error()), missing);
  EXPECT_EQ(json_of(collect_all(firefox_default).outcome.error()), missing);
  EXPECT_TRUE(home.private_copies().empty());
}

TEST(History, ProfileIdsNeverLeadOutsideTheBrowsersDirectory) {
  TestHome home;
  // Real histories where a redirected path would find them.
  testing::write_chromium_history(home.home() / ".config/History", numbered_visits(3, 0));
  testing::write_chromium_history(home.chromium_dir(Browser::chrome) / "Default/History", numbered_visits(3, 0));
  testing::write_firefox_places(home.home() / ".mozilla/places.sqlite", numbered_visits(3, 0));
  testing::write_firefox_places(home.home() / "elsewhere/places.sqlite", numbered_visits(3, 0));
  std::filesystem::create_directories(home.firefox_dir());

  const std::string refused =
      R"("details":{"type":"sqlite","details":{"type":"lock_safe","details":{"type":"io","details":"the profile id does not name a profile directory of the browser"}}}})";
  const Profile unsafe[] = {
      {Browser::chromium, {std::nullopt, "..", false}},
      {Browser::chromium, {std::nullopt, "../google-chrome/Default", false}},
      {Browser::chromium, {std::nullopt, "Default/..", false}},
      {Browser::chromium, {std::nullopt, ".", false}},
      {Browser::chromium, {std::nullopt, "", false}},
      {Browser::chromium, {std::nullopt, (home.chromium_dir(Browser::chrome) / "Default").string(), false}},
      {Browser::chromium, {std::nullopt, std::string("Default\0x", 9), false}},
      {Browser::firefox, {std::nullopt, "..", false}},
      {Browser::firefox, {std::nullopt, "a/../..", false}},
      {Browser::firefox, {std::nullopt, "", false}},
      // Absolute only when the profile store lists it; there is no store.
      {Browser::firefox, {std::nullopt, (home.home() / "elsewhere").string(), false}},
  };
  for (const Profile& p : unsafe) {
    SCOPED_TRACE(p.profile.id);
    const std::string expected = R"({"type":")" + std::string(name_of(p.browser)) + "\"," + refused;
    EXPECT_EQ(json_of(try_access_history(p).error()), expected);
    EXPECT_EQ(json_of(count_history(p).error()), expected);
    EXPECT_EQ(json_of(collect_all(p).outcome.error()), expected);
  }

  // The same absolute id once the profile store lists it.
  {
    SqliteFile store(home.firefox_dir() / "Profile Groups/store.sqlite");
    store.exec(
        "CREATE TABLE Profiles(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, name TEXT);"
        "INSERT INTO Profiles(path, name) VALUES(" +
        quote((home.home() / "elsewhere").string()) + ", 'x');");
  }
  EXPECT_EQ(count_history({Browser::firefox, {std::nullopt, (home.home() / "elsewhere").string(), false}}).value(), 3u);
  EXPECT_TRUE(home.private_copies().empty());
}

}  // namespace
}  // namespace vantory::browser_history
