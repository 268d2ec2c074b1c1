// A whole discovery run at the most talkative log level never writes what
// the evidence holds in secret: a password, the query or credentials of a
// stored address, a note.
#include <gtest/gtest.h>

#include <string>

#include "../browser-history/fixture.h"
#include "captured_log.h"
#include "vantory/core/discover.h"
#include "vantory/util/log.h"

namespace vantory::core {
namespace {

namespace bh = ::vantory::browser_history;
namespace pm = ::vantory::password_manager;
namespace ds = data_source;
using bh::testing::TestHome;

using ::vantory::browser_history::testing::chromium_time;
using ::vantory::testing::CapturedLog;

TEST(DiscoveryLog, NeverHoldsAPlantedSecret) {
  TestHome home;
  const std::int64_t t = 1'700'000'000;
  bh::testing::write_chromium_history(
      home.chromium_dir(bh::Browser::chromium) / "Default" / "History",
      {{bh::testing::quote("https://mail.example/inbox?token=PLANTED-QUERY"), chromium_time(t)},
       {bh::testing::quote("https://me:PLANTED-URL-PASSWORD@site.example/login"), chromium_time(t)},
       {bh::testing::quote("http://10.0.0.1/admin?key=PLANTED-ELEMENT-QUERY"), chromium_time(t)}});
  const std::string header =
      R"("Group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created")";
  const auto export_path = home.home() / "export.csv";
  home.write(export_path,
             header + "\n" +
                 R"("Root","Shop","me@x.org","PLANTED-PASSWORD","https://shop.example/login?session=PLANTED-SESSION",)"
                 R"("PLANTED-NOTE","","0","2024-01-01T00:00:00Z","2024-01-01T00:00:00Z")"
                 "\n"
                 R"("Root","Broken","me","PLANTED-PASSWORD-2","not a url","","","0","2024-01-01T00:00:00Z","")"
                 "\n");

  CapturedLog log(util::log::Level::debug);
  const std::vector<BootstrappedDataSource> sources{
      {DataSource{ds::browser_history::Config{{{bh::Browser::chromium, {std::nullopt, "Default", true}}}}}, 1},
      {DataSource{ds::password_manager::Config{{pm::ExportFormat::keepass_xc, export_path}, false}}, 2},
  };
  auto registry = load_service_registry(embedded_service_registry_document()).value();
  const auto result = discover_online_accounts(sources, {}, ProgressSender{}, registry);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->element_errors.size(), 2u);  // the address without a domain, the broken row

  const std::string text = log.text();
  EXPECT_NE(text.find("discovery: 2 sources"), std::string::npos) << text;
  EXPECT_EQ(text.find("PLANTED"), std::string::npos) << text;
}

}  // namespace
}  // namespace vantory::core
