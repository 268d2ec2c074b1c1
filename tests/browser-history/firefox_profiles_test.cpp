// Firefox profile listing: the profile store, "profiles.ini" and where they live.
#include <gtest/gtest.h>

#include "fixture.h"
#include "json_text.h"
#include "vantory/browser_history/history.h"
#include "vantory/browser_history/listing.h"
#include "vantory/util/json/mapping.h"

namespace vantory::browser_history {
namespace {

namespace fs = std::filesystem;
using testing::quote;
using testing::ScopedEnv;
using testing::SqliteFile;
using testing::TestHome;

using ::vantory::testing::json_of;

Profile firefox(std::optional<std::string> name, std::string id, bool is_default) {
  return Profile{Browser::firefox, {std::move(name), std::move(id), is_default}};
}

void write_store(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& rows) {
  SqliteFile store(file);
  store.exec(
      "CREATE TABLE Profiles(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, name TEXT, avatar TEXT, themeId TEXT);");
  for (const auto& [path, name] : rows) {
    store.exec("INSERT INTO Profiles(path, name, avatar, themeId) VALUES(" + quote(path) + ", " + name +
               ", 'book', 'default');");
  }
}

void touch_places(const TestHome& home, const fs::path& data_dir, const std::string& id) {
  home.write(data_dir / id / "places.sqlite", "");
}

constexpr std::string_view profiles_ini =
    "[Install4F96D1932A9F858E]\n"
    "Default=Profiles/c.default-release\n"
    "\n"
    "[Profile1]\n"
    "Name=default-release\n"
    "IsRelative=1\n"
    "Path=Profiles/c.default-release\n"
    "Default=true\n"
    "\n"
    "[Profile0]\n"
    "Name=\n"
    "IsRelative=1\n"
    "Path=a.default/\n"
    "Default=1\n"
    "\n"
    "[Profile2]\n"
    "Name=no path\n"
    "\n"
    "[Profile3]\n"
    "Name=no history\n"
    "Path=gone.default\n"
    "\n"
    "[ProfileX]\n"
    "Path=/somewhere/else/x.work\n"
    "\n"
    "[Profile4]\n"
    "Name=climbs\n"
    "Path=..\n"
    "\n"
    "[General]\n"
    "StartWithLastProfile=1\n"
    "Version=2\n";

TEST(FirefoxProfiles, ProfilesIniListsProfilesWithAHistoryInTheFilesOrder) {
  TestHome home;
  home.write(home.firefox_dir() / "profiles.ini", profiles_ini);
  touch_places(home, home.firefox_dir(), "c.default-release");
  touch_places(home, home.firefox_dir(), "a.default");
  touch_places(home, home.firefox_dir(), "x.work");
  home.write(home.home() / ".mozilla/places.sqlite", "");  // where ".." would lead

  const auto profiles = get_profiles(Browser::firefox);
  ASSERT_TRUE(profiles) << json_of(profiles.error());
  EXPECT_EQ(*profiles, (std::vector<Profile>{
                           firefox("default-release", "c.default-release", false),  // "true" is not "1"
                           firefox("", "a.default", true),                          // empty, not none
                           firefox(std::nullopt, "x.work", false),
                       }));
}

TEST(FirefoxProfiles, TheNewerConfigLocationServesWhenTheOldOneIsMissing) {
  TestHome home;
  const fs::path xdg_default = home.home() / ".config/mozilla/firefox";
  home.write(xdg_default / "profiles.ini", "[Profile0]\nName=xdg\nPath=p.default\n");
  touch_places(home, xdg_default, "p.default");
  EXPECT_EQ(get_profiles(Browser::firefox).value(), (std::vector<Profile>{firefox("xdg", "p.default", false)}));

  {
    // XDG_CONFIG_HOME moves it.
    const fs::path custom = home.home() / "cfg/mozilla/firefox";
    home.write(custom / "profiles.ini", "[Profile0]\nName=custom\nPath=q\n");
    testing::write_firefox_places(custom / "q/places.sqlite", testing::numbered_visits(2, 0));
    ScopedEnv xdg("XDG_CONFIG_HOME", (home.home() / "cfg").string());
    EXPECT_EQ(get_profiles(Browser::firefox).value(), (std::vector<Profile>{firefox("custom", "q", false)}));
    EXPECT_EQ(count_history(firefox("custom", "q", false)).value(), 2u);
  }

  // ~/.mozilla/firefox wins as soon as it exists, even empty.
  fs::create_directories(home.firefox_dir());
  EXPECT_EQ(json_of(get_profiles(Browser::firefox).error()),
            R"({"type":"firefox","details":{"type":"missing_profiles_database"}})");
}

TEST(FirefoxProfiles, TheProfileStoreComesFirst) {
  TestHome home;
  home.write(home.firefox_dir() / "profiles.ini", "[Profile0]\nName=ini\nPath=ini.default\n");
  touch_places(home, home.firefox_dir(), "ini.default");
  // Look-alikes that are not the store.
  home.write(home.firefox_dir() / "Profile Groups/a.sqlite-wal", "");
  home.write(home.firefox_dir() / "Profile Groups/.sqlite", "");
  home.write(home.firefox_dir() / "Profile Groups/b.SQLITE", "");
  EXPECT_EQ(get_profiles(Browser::firefox).value(), (std::vector<Profile>{firefox("ini", "ini.default", false)}));

  write_store(home.firefox_dir() / "Profile Groups/a.sqlite",
              {{"Profiles/x.default-release-1", "'  Work  '"}, {"/abs/y.other", "' '"}});
  EXPECT_EQ(get_profiles(Browser::firefox).value(),
            (std::vector<Profile>{firefox("Work", "Profiles/x.default-release-1", true),
                                  firefox(std::nullopt, "/abs/y.other", false)}));
  EXPECT_TRUE(home.private_copies().empty());
}

TEST(FirefoxProfiles, WhatTheListingAnswersWhenFilesAreMissingOrBroken) {
  struct Row {
    std::string_view name;
    bool store_broken, store_null_name, ini, ini_broken;
    std::string expected;  // JSON of the error, or "ok <count>"
  };
  const std::string ini_missing =
      R"js({"type":"firefox","details":{"type":"io","details":"No such file or directory (os error 2)"}})js";
  const Row rows[] = {
      {"nothing", false, false, false, false, R"({"type":"firefox","details":{"type":"missing_profiles_database"}})"},
      {"only profiles.ini", false, false, true, false, "ok 1"},
      {"empty store and profiles.ini", false, false, true, false, "ok 1"},
      {"empty store, no profiles.ini", false, false, false, false, ""},
      {"broken store, profiles.ini", true, false, true, false, "ok 1"},
      {"broken store alone", true, false, false, false,
       R"js({"type":"firefox","details":{"type":"sqlite","details":{"type":"database","details":"file is not a database (SQLite error 26)"}}})js"},
      {"store row without name", false, true, false, false,
       R"({"type":"firefox","details":{"type":"sqlite","details":{"type":"database","details":"column 1 (name): expected text, found null"}}})"},
      {"broken profiles.ini", false, false, true, true,
       R"({"type":"firefox","details":{"type":"ini_parse","details":"Invalid line format at line 3"}})"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TestHome home;
    const fs::path dir = home.firefox_dir();
    fs::create_directories(dir);
    const fs::path store = dir / "Profile Groups/s.sqlite";
    if (r.name.starts_with("empty store")) write_store(store, {});
    if (r.store_broken) home.write(store, std::string(4096, 'x'));
    if (r.store_null_name) write_store(store, {{"a", "'A'"}, {"b", "NULL"}});
    if (r.ini) {
      home.write(dir / "profiles.ini", r.ini_broken ? "[Profile0]\nPath=p\nnonsense\n" : "[Profile0]\nPath=p\n");
      touch_places(home, dir, "p");
    }
    const auto profiles = get_profiles(Browser::firefox);
    if (r.expected.empty()) {
      ASSERT_FALSE(profiles);
      EXPECT_EQ(json_of(profiles.error()), ini_missing);
    } else if (r.expected.starts_with("ok")) {
      ASSERT_TRUE(profiles) << json_of(profiles.error());
      EXPECT_EQ(std::to_string(profiles->size()), r.expected.substr(3));
    } else {
      ASSERT_FALSE(profiles);
      EXPECT_EQ(json_of(profiles.error()), r.expected);
    }
    EXPECT_TRUE(home.private_copies().empty());
  }
}

}  // namespace
}  // namespace vantory::browser_history
