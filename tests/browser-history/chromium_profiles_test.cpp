#include <gtest/gtest.h>

#include "fixture.h"
#include "json_text.h"
#include "vantory/browser_history/listing.h"
#include "vantory/util/json/mapping.h"

namespace vantory::browser_history {
namespace {

using testing::local_state;
using testing::TestHome;

using ::vantory::testing::json_of;

TEST(ChromiumProfiles, ListedInByteOrderOfTheirKeysWithNamesAndDefault) {
  TestHome home;
  home.write(home.chromium_dir(Browser::chromium) / "Local State", local_state({{"Profile 2", R"("Work")"},
                                                                                {"Default", R"("  Your Chromium ")"},
                                                                                {"Profile 10", R"("\u00a0\t ")"},
                                                                                {"default", R"("Lower")"},
                                                                                {"Profile 1", R"("Person 1")"}}));
  const auto profiles = get_profiles(Browser::chromium);
  ASSERT_TRUE(profiles) << json_of(profiles.error());
  // Bytes, not numbers: "Profile 10" before "Profile 2"; upper case first.
  const std::vector<Profile> expected{
      {Browser::chromium, {"Your Chromium", "Default", true}},
      {Browser::chromium, {"Person 1", "Profile 1", false}},
      {Browser::chromium, {std::nullopt, "Profile 10", false}},  // blank name: none
      {Browser::chromium, {"Work", "Profile 2", false}},
      {Browser::chromium, {"Lower", "default", false}},  // case matters
  };
  EXPECT_EQ(*profiles, expected);
}

TEST(ChromiumProfiles, EachBrowserReadsItsOwnDirectory) {
  TestHome home;
  home.write(home.chromium_dir(Browser::chrome) / "Local State", local_state({{"Default", R"("C")"}}));
  home.write(home.chromium_dir(Browser::edge) / "Local State", local_state({{"Profile 3", R"("E")"}}));
  EXPECT_EQ(get_profiles(Browser::chrome).value(), (std::vector<Profile>{{Browser::chrome, {"C", "Default", true}}}));
  EXPECT_EQ(get_profiles(Browser::edge).value(), (std::vector<Profile>{{Browser::edge, {"E", "Profile 3", false}}}));
  // No ~/.config/chromium at all: the missing file is an I/O error, not an empty list.
  EXPECT_EQ(json_of(get_profiles(Browser::chromium).error()),
            R"js({"type":"chromium","details":{"type":"io","details":"No such file or directory (os error 2)"}})js");
}

TEST(ChromiumProfiles, ARepeatedKeyKeepsItsLaterValue) {
  TestHome home;
  home.write(home.chromium_dir(Browser::chromium) / "Local State",
             R"({"profile":{"info_cache":{"Profile 1":{"name":1},"Default":{"name":"P"},"Profile 1":{"name":"D"}}}})");
  EXPECT_EQ(get_profiles(Browser::chromium).value(),
            (std::vector<Profile>{{Browser::chromium, {"P", "Default", true}},
                                  {Browser::chromium, {"D", "Profile 1", false}}}));
}

TEST(ChromiumProfiles, MalformedLocalStateFailsTheWholeListing) {
  struct Row {
    std::string_view name;
    std::string text;
    std::string_view variant;
  };
  const Row rows[] = {
      {"empty cache", R"({"profile":{"info_cache":{}}})", ""},
      {"not JSON", R"({"profile":)", "json"},
      {"trailing text", R"({"profile":{"info_cache":{}}} x)", "json"},
      {"no profile", R"({"browser":{}})", "json"},
      {"profile twice", R"({"profile":{"info_cache":{}},"profile":{"info_cache":{}}})", "json"},
      {"no info_cache", R"({"profile":{}})", "json"},
      {"info_cache a list", R"({"profile":{"info_cache":[]}})", "json"},
      {"name a number", local_state({{"Default", R"("ok")"}, {"Profile 1", "5"}}), "json"},
      {"name missing", R"({"profile":{"info_cache":{"Default":{"active_time":1}}}})", "json"},
      {"entry not an object", R"({"profile":{"info_cache":{"Default":"x"}}})", "json"},
      {"not UTF-8", "{\"profile\":{\"info_cache\":{\"D\xff\":{\"name\":\"x\"}}}}", "io"},
  };
  for (const Row& r : rows) {
    TestHome home;
    home.write(home.chromium_dir(Browser::chromium) / "Local State", r.text);
    const auto profiles = get_profiles(Browser::chromium);
    if (r.variant.empty()) {
      ASSERT_TRUE(profiles) << r.name;
      EXPECT_TRUE(profiles->empty()) << r.name;
      continue;
    }
    ASSERT_FALSE(profiles) << r.name;
    const util::json::Value error = util::json::to_value(profiles.error()).value();
    EXPECT_EQ(error.find("details")->find("type")->as_string(), r.variant) << r.name;
  }
}

TEST(ChromiumProfiles, JsonErrorsTellWhereTheFileWentWrong) {
  TestHome home;
  home.write(home.chromium_dir(Browser::chromium) / "Local State",
             "{\"profile\":{\"info_cache\":{\n  \"Default\":{\"name\":true}}}}");
  EXPECT_EQ(
      json_of(get_profiles(Browser::chromium).error()),
      R"({"type":"chromium","details":{"type":"json","details":"invalid type: boolean `true`, expected a string at line 2 column 21"}})");
}

TEST(BrowserInstalled, IsTheDataDirectorysExistence) {
  TestHome home;
  for (Browser b : {Browser::chrome, Browser::chromium, Browser::edge, Browser::firefox}) {
    EXPECT_FALSE(is_installed(b)) << name_of(b);
  }
  std::filesystem::create_directories(home.chromium_dir(Browser::edge));  // empty is enough
  std::filesystem::create_directories(home.home() / ".config/mozilla/firefox");
  EXPECT_FALSE(is_installed(Browser::chrome));
  EXPECT_FALSE(is_installed(Browser::chromium));
  EXPECT_TRUE(is_installed(Browser::edge));
  EXPECT_TRUE(is_installed(Browser::firefox));  // the newer location counts too
}

}  // namespace
}  // namespace vantory::browser_history
