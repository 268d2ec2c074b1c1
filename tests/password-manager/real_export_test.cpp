// An export written by the real password manager's command-line tool, where
// it is installed: recognised and read like the committed fixtures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "vantory/password_manager/export_file.h"
#include "vantory/password_manager/export_file/parse_run.h"

namespace vantory::password_manager {
namespace {

using testing::TempDir;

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

TEST(RealKeePassXcExport, IsRecognisedAndRead) {
  if (!have_keepassxc_cli()) {
    GTEST_SKIP() << "keepassxc-cli is not installed (scripts/install-deps installs it): "
                    "the committed fixture stands in for a real export";
  }
  TempDir dir;
  dir.write("in.xml", database_xml);
  // The tool keeps its settings under HOME; keep them in the scratch folder.
  const std::string d = dir.path().string();
  const std::string command = "cd '" + d + "' && export HOME='" + d + "' XDG_CONFIG_HOME='" + d +
                              "' XDG_CACHE_HOME='" + d + "' QT_QPA_PLATFORM=offscreen && "
                              "printf 'pw\\npw\\n' | keepassxc-cli import -q -p -t 100 in.xml db.kdbx >/dev/null 2>&1 && "
                              "printf 'pw\\n' | keepassxc-cli export -q -f csv db.kdbx > export.csv 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const auto file = ExportFile::detect(dir.path() / "export.csv");
  ASSERT_TRUE(file) << "the header of the real export is not recognised";
  EXPECT_EQ(file->format, ExportFormat::keepass_xc);
  EXPECT_EQ(file->count_elements().value(), 5u);  // three rows, one of them over three lines

  auto run = file->parse(true);
  std::vector<std::string> rows;
  while (auto row = run.rows.recv()) rows.push_back(testing::describe(*row));
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "slice username=octo \"the cat\" url=https://github.com/login last_used=~2023-05-06T07:08:09Z",
                      R"({"type":"keepass_xc","details":{"type":"invalid_url","details":{"element_title":"Example","reason":"relative URL without a base"}}})",
                      "slice username=admin url=http://192.168.1.1/ last_used=~2024-02-29T23:59:59Z",
                  }));
  auto joined = run.join();
  ASSERT_TRUE(joined.has_value()) << joined.error().what();
  EXPECT_TRUE(*joined);
  EXPECT_FALSE(std::filesystem::exists(file->path));  // read to its end and deleted
}

}  // namespace
}  // namespace vantory::password_manager
