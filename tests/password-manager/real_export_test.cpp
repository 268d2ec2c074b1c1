// An export written by the real password manager's command-line tool, where
// it is installed: recognised and read like the committed fixtures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "vantory/core/discover.h"
#include "vantory/password_manager/export_file.h"
#include "vantory/password_manager/parse_run.h"
#include "vantory/util/json/mapping.h"
#include "watchdog.h"

namespace vantory::password_manager {
namespace {

using testing::TempDir;

// The export tool writes a database and its export within this.
constexpr auto real_export_time_limit = std::chrono::minutes(1);

bool have_keepassxc_cli() { return std::system("command -v keepassxc-cli >/dev/null 2>&1") == 0; }

// KeePass XML with fixed times: three entries of the Root group, one with a
// note over three lines, one whose address has no scheme, one whose address
// is an IP address.
constexpr std::string_view database_xml = R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>
<KeePassFile>
 <Meta><Generator>vantory tests</Generator><DatabaseName>tests</DatabaseName></Meta>
 <Root>
  <Group>
   <UUID>AAAAAAAAAAAAAAAAAAAAAA==</UUID>
   <Name>Root</Name>
   <Entry>
    <UUID>AAAAAAAAAAAAAAAAAAAAAQ==</UUID>
    <Times><LastModificationTime>2023-05-06T07:08:09Z</LastModificationTime><CreationTime>2022-01-02T03:04:05Z</CreationTime></Times>
    <String><Key>Title</Key><Value>GitHub</Value></String>
    <String><Key>UserName</Key><Value>octo "the cat"</Value></String>
    <String><Key>Password</Key><Value ProtectedValue="False">pw,1"</Value></String>
    <String><Key>URL</Key><Value>https://github.com/login</Value></String>
    <String><Key>Notes</Key><Value>line one
line "two", with comma
line three</Value></String>
   </Entry>
   <Entry>
    <UUID>AAAAAAAAAAAAAAAAAAAAAg==</UUID>
    <Times><LastModificationTime>2023-07-08T09:10:11Z</LastModificationTime><CreationTime>2022-01-02T03:04:05Z</CreationTime></Times>
    <String><Key>Title</Key><Value>Example</Value></String>
    <String><Key>UserName</Key><Value>alice@example.com</Value></String>
    <String><Key>Password</Key><Value ProtectedValue="False">pw</Value></String>
    <String><Key>URL</Key><Value>example.com</Value></String>
   </Entry>
   <Entry>
    <UUID>AAAAAAAAAAAAAAAAAAAAAw==</UUID>
    <Times><LastModificationTime>2024-02-29T23:59:59Z</LastModificationTime><CreationTime>2022-01-02T03:04:05Z</CreationTime></Times>
    <String><Key>Title</Key><Value>Router</Value></String>
    <String><Key>UserName</Key><Value>admin</Value></String>
    <String><Key>Password</Key><Value ProtectedValue="False">pw</Value></String>
    <String><Key>URL</Key><Value>http://192.168.1.1/</Value></String>
   </Entry>
  </Group>
 </Root>
</KeePassFile>
)";

// Writes the database with the real tool and exports it as `export.csv`.
void export_with_keepassxc_cli(const TempDir& dir) {
  dir.write("in.xml", database_xml);
  // The tool keeps its settings under HOME; keep them in the scratch folder.
  const std::string d = dir.path().string();
  const std::string command =
      "cd '" + d + "' && export HOME='" + d + "' XDG_CONFIG_HOME='" + d + "' XDG_CACHE_HOME='" + d +
      "' QT_QPA_PLATFORM=offscreen && "
      "printf 'pw\\npw\\n' | keepassxc-cli import -q -p -t 100 in.xml db.kdbx >/dev/null 2>&1 && "
      "printf 'pw\\n' | keepassxc-cli export -q -f csv db.kdbx > export.csv 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(RealKeePassXcExport, IsRecognisedAndRead) {
  if (!have_keepassxc_cli()) {
    GTEST_SKIP() << "keepassxc-cli is not installed (scripts/install-deps installs it): "
                    "the committed fixture stands in for a real export";
  }
  vantory::testing::set_test_time_limit(real_export_time_limit);
  TempDir dir;
  export_with_keepassxc_cli(dir);

  const auto file = ExportFile::detect(dir.path() / "export.csv");
  ASSERT_TRUE(file) << "the header of the real export is not recognised";
  EXPECT_EQ(file->format, ExportFormat::keepass_xc);
  EXPECT_EQ(file->count_elements().value(), 3u);  // three rows, one of them over three lines

  auto run = file->parse(true);
  std::vector<std::string> rows;
  while (auto row = run.rows.recv()) rows.push_back(testing::describe(*row));
  EXPECT_EQ(
      rows,
      (std::vector<std::string>{
          "slice username=octo \"the cat\" url=https://github.com/login last_used=~2023-05-06T07:08:09Z",
          R"({"type":"keepass_xc","details":{"type":"invalid_url","details":{"element_title":"Example","reason":"relative URL without a base"}}})",
          "slice username=admin url=http://192.168.1.1/ last_used=~2024-02-29T23:59:59Z",
      }));
  auto joined = run.join();
  ASSERT_TRUE(joined.has_value()) << joined.error().what();
  EXPECT_TRUE(*joined);
  EXPECT_FALSE(std::filesystem::exists(file->path));  // read to its end and deleted
}

TEST(RealKeePassXcExport, IsDiscoveredEndToEnd) {
  if (!have_keepassxc_cli()) {
    GTEST_SKIP() << "keepassxc-cli is not installed (scripts/install-deps installs it): real export not discovered";
  }
  vantory::testing::set_test_time_limit(real_export_time_limit);
  TempDir dir;
  export_with_keepassxc_cli(dir);
  namespace core = vantory::core;
  const auto file = ExportFile::detect(dir.path() / "export.csv");
  ASSERT_TRUE(file);
  auto registry = core::load_service_registry(core::embedded_service_registry_document()).value();
  auto result =
      core::discover_online_accounts({{core::DataSource{core::data_source::password_manager::Config{*file, true}}, 4}},
                                     {}, core::ProgressSender{}, registry);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->accounts.size(), 1u);
  const core::Account& account = result->accounts[0];
  EXPECT_EQ(std::get<core::RegisteredService>(account.service.value).id, "com/github");
  ASSERT_EQ(account.usernames.size(), 1u);
  EXPECT_EQ(account.usernames[0].value.value, "octo \"the cat\"");
  EXPECT_EQ(account.usernames[0].confidence, 255);
  ASSERT_TRUE(account.usage);
  EXPECT_EQ(account.usage->last_use.instant.to_rfc3339_z(), "2023-05-06T07:08:09Z");
  EXPECT_EQ(account.usage->last_use.confidence, 100);
  std::vector<std::string> errors;
  for (const auto& e : result->element_errors) errors.push_back(util::json::to_text(e).value());
  EXPECT_EQ(
      errors,
      (std::vector<std::string>{
          R"({"source_id":4,"reason":{"type":"data_source_password_manager","details":{"type":"parse_element","details":{"type":"keepass_xc","details":{"type":"invalid_url","details":{"element_title":"Example","reason":"relative URL without a base"}}}}}})",
          R"({"source_id":4,"reason":{"type":"data_source_password_manager","details":{"type":"no_service_hint","details":{"identity":"admin"}}}})",
      }));
  EXPECT_TRUE(result->collect_errors.empty());
  EXPECT_FALSE(std::filesystem::exists(file->path));  // read completely, then removed as configured
}

}  // namespace
}  // namespace vantory::password_manager
