/*
 * Checks the browser history data source inside discovery: how one history entry becomes an
 * account slice, an element error or nothing, which profile name its slice carries, and how the
 * adapter's bootstrap, size estimate and collection act on fixture profiles. Fixture histories are
 * written under a TestHome, and the tests that run discover_online_accounts then check that no
 * private copy of a history file was left behind. Unmatched slices are rendered as text and sorted
 * before they are compared.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "../browser-history/fixture.h"
#include "data_source/browser_history/visit.h"
#include "source_operations.h"
#include "vantory/core/discover.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core {
namespace {

namespace bh = ::vantory::browser_history;
namespace ds = data_source;
namespace json = util::json;
namespace fs = std::filesystem;
using bh::testing::TestHome;
using bh::testing::Visit;

// Chromium's default profile: no display name, id Default, marked as default.
const bh::Profile chromium_default{bh::Browser::chromium, {std::nullopt, "Default", true}};

bh::HistoryEntry visit(std::string_view address) {
  return bh::HistoryEntry{url::Url::parse(address).value(), util::DateTime::from_unix(1'700'000'000).value()};
}

// Renders a converted entry as "domain[+] href confidence", with + for a hint that includes
// subdomains, an error as its JSON, and no slice as <nothing>.
std::string describe(std::optional<Result<AccountSlice, ds::browser_history::CollectElementError>> r) {
  if (!r) return "<nothing>";
  if (!*r) return json::to_text(r->error()).value();
  const AccountSlice& s = **r;
  const auto& meta = std::get<ds::browser_history::Meta>(s.meta.record());
  return s.service_hint.domain().name + (s.service_hint.domain().include_subdomains ? "+" : "") + " " +
         meta.url.href() + " " + std::to_string(s.last_use->confidence);
}

TEST(BrowserHistorySource, ExtractsCleanedVisits) {
  // The cleaned address drops credentials, query and fragment, lowercases the host and keeps the
  // port and the path's case; the confidence is 220 or 160 as each case fixes it; IP hosts give
  // url_without_domain errors, and file, chrome and data addresses give nothing.
  const struct {
    std::string address, expected;
  } cases[] = {
      {"https://user:pw@Shop.Example.COM:8443/account/Sign-In?next=/login#top",
       "shop.example.com+ https://shop.example.com:8443/account/Sign-In 220"},
      {"https://a.example/catalogindex", "a.example+ https://a.example/catalogindex 220"},
      {"https://a.example/sign_in", "a.example+ https://a.example/sign_in 160"},
      {"https://a.example/home?login=1#login", "a.example+ https://a.example/home 160"},
      {"https://a.example/LOG-IN", "a.example+ https://a.example/LOG-IN 220"},
      {"https://xn--mnchen-3ya.example/", "xn--mnchen-3ya.example+ https://xn--mnchen-3ya.example/ 160"},
      {"http://192.168.0.1/login?x=1",
       R"({"type":"url_without_domain","details":{"url":"http://192.168.0.1/login","profile":{"browser":"chromium","profile":{"name":null,"id":"Default","is_default":true}}}})"},
      {"http://[::1]/",
       R"({"type":"url_without_domain","details":{"url":"http://[::1]/","profile":{"browser":"chromium","profile":{"name":null,"id":"Default","is_default":true}}}})"},
      {"file:///home/me/login.html", "<nothing>"},
      {"chrome://settings/", "<nothing>"},
      {"data:text/plain,login", "<nothing>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(ds::browser_history::extract_element(visit(c.address), chromium_default)), c.expected)
        << c.address;
  }
}

TEST(BrowserHistorySource, ProfileNamesOfSliceOrigins) {
  // The slice names its profile by display name, else by id, and a nameless default profile by
  // nothing.
  const struct {
    bh::BrowserProfile profile;
    std::optional<std::string> expected;
  } cases[] = {
      {{"Work", "Profile 1", false}, "Work"},
      {{std::nullopt, "Profile 1", false}, "Profile 1"},
      {{std::nullopt, "Default", true}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = ds::browser_history::extract_element(visit("https://a.example/"), {bh::Browser::edge, c.profile});
    ASSERT_TRUE(r && *r);
    EXPECT_EQ(std::get<ds::browser_history::Meta>((**r).meta.record()).profile_name, c.expected);
  }
}

TEST(BrowserHistorySource, EveryVisitOfAPageSharesItsOriginHoweverManyPagesCameBetween) {
  // Tens of thousands of pages on as many domains, each visited once, then
  // the first again: its visits share one origin record and one hint record.
  constexpr std::int64_t pages = 70'000;
  // One converter for all pages, so the records it made for page 0 must still be found after
  // 69,999 other pages.
  ds::browser_history::VisitConverter visits(chromium_default);
  auto convert = [&](std::int64_t page) {
    auto converted = visits.convert(
        bh::HistoryEntry{url::Url::parse("https://site" + std::to_string(page) + ".example/page").value(),
                         util::DateTime::from_unix(1'700'000'000 + page).value(), page});
    // Both layers of the conversion result must hold a slice here.
    return std::move(converted.value()).value();
  };
  const AccountSlice first = convert(0);
  for (std::int64_t page = 1; page < pages; ++page) convert(page);
  const AccountSlice again = convert(0);
  // The repeat shares the origin record's address and an equal hint record, and keeps page 0's
  // time.
  EXPECT_EQ(&again.meta.record(), &first.meta.record());
  EXPECT_EQ(again.service_hint.record(), first.service_hint.record());
  EXPECT_EQ(again.last_use->value, util::DateTime::from_unix(1'700'000'000).value());
}

// A config with no profiles bootstraps and has a task size of zero.
TEST(BrowserHistorySource, AnEmptyProfileListIsFine) {
  const ds::browser_history::Config empty{};
  EXPECT_TRUE(ds::browser_history::Adapter::bootstrap(empty));
  EXPECT_EQ(ds::browser_history::Adapter::estimate_task_size(empty).value(), 0u);
}

using ::vantory::browser_history::testing::chromium_time;

// Chrome, Chromium, Edge and Firefox profiles; the estimate of 7 counts the four Chrome entries
// and one in each other profile, including the ones later dropped or refused.
TEST(BrowserHistorySource, DiscoversFourBrowsersFromFixtureProfiles) {
  TestHome home;
  const std::int64_t t = 1'700'000'000;
  const std::vector<Visit> chromium_visits{
      {bh::testing::quote("https://github.com/login"), chromium_time(t)},
      {bh::testing::quote("https://www.github.com/explore"), chromium_time(t + 100)},
      {bh::testing::quote("http://10.0.0.1/admin"), chromium_time(t)},
      {bh::testing::quote("chrome://history/"), chromium_time(t)},
  };
  bh::testing::write_chromium_history(home.chromium_dir(bh::Browser::chrome) / "Default" / "History", chromium_visits);
  bh::testing::write_chromium_history(home.chromium_dir(bh::Browser::chromium) / "Profile 2" / "History",
                                      {{bh::testing::quote("https://unknown-service.example/"), chromium_time(t)}});
  bh::testing::write_chromium_history(
      home.chromium_dir(bh::Browser::edge) / "Default" / "History",
      {{bh::testing::quote("https://mail.google.com/mail/u/0/"), chromium_time(t + 5)}});
  // Firefox keeps visit times in microseconds, hence t × 1,000,000.
  bh::testing::write_firefox_places(
      home.firefox_dir() / "abc.default" / "places.sqlite",
      {{bh::testing::quote("https://de.wikipedia.org/wiki/Anmelden"), std::to_string(t * 1'000'000)}});

  const std::vector<bh::Profile> profiles{
      {bh::Browser::chrome, {"Person 1", "Default", true}},
      {bh::Browser::chromium, {std::nullopt, "Profile 2", false}},
      {bh::Browser::edge, {std::nullopt, "Default", true}},
      {bh::Browser::firefox, {"default", "abc.default", true}},
  };
  const ds::browser_history::Config config{profiles};
  ASSERT_TRUE(ds::browser_history::Adapter::bootstrap(config));
  EXPECT_EQ(ds::browser_history::Adapter::estimate_task_size(config).value(), 7u);

  auto registry = load_service_registry(embedded_service_registry_document()).value();
  // Source id 5 is the id the element error must carry.
  auto result = discover_online_accounts({{DataSource{config}, 5}}, {}, ProgressSender{}, registry);
  ASSERT_TRUE(result);
  const VantoryDiscovery& d = *result;
  // Visits alone make no account, so every kept visit is unmatched.
  EXPECT_TRUE(d.accounts.empty());
  EXPECT_TRUE(d.collect_errors.empty());

  std::vector<std::string> unmatched;
  for (const auto& s : d.unmatched_slices) {
    const auto& meta = std::get<ds::browser_history::Meta>(s.meta.record());
    unmatched.push_back(std::string(bh::name_of(meta.browser)) + " " + meta.profile_name.value_or("-") + " " +
                        meta.url.href() + " " + std::to_string(s.last_use->confidence));
  }
  // Sorting makes the check independent of the order the profiles are read in.
  std::sort(unmatched.begin(), unmatched.end());
  EXPECT_EQ(unmatched, (std::vector<std::string>{
                           "chrome Person 1 https://github.com/login 220",
                           "chrome Person 1 https://www.github.com/explore 160",
                           "chromium Profile 2 https://unknown-service.example/ 160",
                           "edge - https://mail.google.com/mail/u/0/ 160",
                           "firefox default https://de.wikipedia.org/wiki/Anmelden 160",
                       }));
  ASSERT_EQ(d.element_errors.size(), 1u);
  EXPECT_EQ(
      json::to_text(d.element_errors[0]).value(),
      R"({"source_id":5,"reason":{"type":"data_source_browser_history","details":{"type":"url_without_domain","details":{"url":"http://10.0.0.1/admin","profile":{"browser":"chrome","profile":{"name":"Person 1","id":"Default","is_default":true}}}}}})");
  EXPECT_TRUE(home.private_copies().empty());
}

// Profiles are read side by side, each holding the private copy of its
// history while it reads. Copies that fit the temporary directory one
// after another but not all at once wait for one another: the discovery
// reads every profile, whatever order they come in.
TEST(BrowserHistorySource, ProfilesWhoseCopiesFitOnlyOneAfterAnotherAreAllRead) {
  TestHome home;
  // Each history is padded with 40 random one-megabyte blobs, so a private copy takes over 40 MB:
  // two fit into 100 or 110 MB, three do not.
  constexpr int history_megabytes = 40;
  const std::vector<std::string> ids{"Default", "Profile 1", "Profile 2"};
  std::vector<bh::Profile> profiles;
  std::vector<std::string> expected;
  for (const std::string& id : ids) {
    const std::string site = "https://" + std::to_string(profiles.size()) + ".site.example/";
    const fs::path history = home.chromium_dir(bh::Browser::chromium) / id / "History";
    bh::testing::write_chromium_history(history, {{bh::testing::quote(site), chromium_time(1'700'000'000)}});
    // Room that the copy takes and the reading never looks at.
    const bh::testing::SqliteFile db(history);
    // A recursive CTE counts 1 to history_megabytes and inserts one randomblob(1000000) per count.
    db.exec(
        "CREATE TABLE filler(data BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(history_megabytes) + ") INSERT INTO filler SELECT randomblob(1000000) FROM n");
    profiles.push_back({bh::Browser::chromium, {std::nullopt, id, id == "Default"}});
    expected.push_back(site);
  }
  const ds::browser_history::Config config{profiles};
  auto registry = load_service_registry(embedded_service_registry_document()).value();

  // Two copies fit, three do not.
  for (const std::string size : {"100m", "110m"}) {
    // A tmpfs of the given size over the home's temporary directory, where the private copies go;
    // the test skips when it cannot mount.
    bh::testing::TestMount mount(home.tmp(), "tmpfs", "size=" + size);
    if (mount.refusal()) GTEST_SKIP() << "cannot mount a tmpfs here (" << *mount.refusal() << ")";
    auto result = discover_online_accounts({{DataSource{config}, 1}}, {}, ProgressSender{}, registry);
    ASSERT_TRUE(result) << size << ": " << json::to_text(result.error()).value();
    for (const auto& error : result->collect_errors) ADD_FAILURE() << size << ": " << json::to_text(error).value();
    std::vector<std::string> read;
    for (const auto& s : result->unmatched_slices) {
      read.push_back(std::get<ds::browser_history::Meta>(s.meta.record()).url.href());
    }
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, expected) << size;
    EXPECT_TRUE(home.private_copies().empty()) << size;
  }
}

TEST(BrowserHistorySource, AFailingProfileFailsTheSourceAndNamesIt) {
  TestHome home;
  bh::testing::write_chromium_history(home.chromium_dir(bh::Browser::chromium) / "Default" / "History",
                                      {{bh::testing::quote("https://a.example/"), chromium_time(1'700'000'000)}});
  // The second profile has no history database at all.
  const bh::Profile missing{bh::Browser::chromium, {std::nullopt, "Profile 9", false}};
  const ds::browser_history::Config config{{{bh::Browser::chromium, {std::nullopt, "Default", true}}, missing}};

  // Bootstrap fails as access_history, and the estimate fails naming the missing profile.
  const auto access = ds::browser_history::Adapter::bootstrap(config);
  ASSERT_FALSE(access);
  EXPECT_NE(json::to_text(access.error()).value().find(R"("type":"access_history")"), std::string::npos);
  const auto estimate = ds::browser_history::Adapter::estimate_task_size(config);
  ASSERT_FALSE(estimate);
  EXPECT_NE(json::to_text(estimate.error()).value().find(R"("id":"Profile 9")"), std::string::npos);

  // Collected without an estimate, as a run would after the file vanished.
  struct Direct final : SourceOperations {
    // Reports a size of 1 without looking at the profiles, so the run reaches collect, which the
    // default operations do.
    Result<std::uint64_t, DataSourceEstimateTaskSizeError> estimate_task_size(const DataSource&) const override {
      return 1;
    }
    Result<void, DataSourceCollectError> collect(DataSource source, ElementProvider provider) const override {
      return default_source_operations().collect(std::move(source), std::move(provider));
    }
  } direct;
  // An empty registry, and the direct operations in place of the default ones.
  auto result = discover_online_accounts({{DataSource{config}, 3}}, {}, ProgressSender{},
                                         std::make_shared<ServiceRegistry>(), direct);
  ASSERT_TRUE(result);
  // The failure is one collect error of type collect_history naming Profile 9, not a failed
  // discovery, and no private copy stays behind.
  ASSERT_EQ(result->collect_errors.size(), 1u);
  const std::string error = json::to_text(result->collect_errors[0]).value();
  EXPECT_NE(error.find(R"("type":"collect_history")"), std::string::npos) << error;
  EXPECT_NE(error.find(R"("id":"Profile 9")"), std::string::npos) << error;
  EXPECT_TRUE(home.private_copies().empty());
}

}  // namespace
}  // namespace vantory::core
