// Exports with faults the exporters never write (stray quotes, huge notes):
// no row may vanish, and the estimate is what the reading delivers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csv/csv.h"
#include "test_support.h"
#include "vantory/password_manager/export_file.h"
#include "vantory/password_manager/parse_run.h"

namespace vantory::password_manager {
namespace {

using testing::describe;
using testing::keepass_header;
using testing::TempDir;

std::vector<std::string> read_all(const ExportFile& file) {
  auto run = file.parse(false);
  std::vector<std::string> rows;
  while (auto row = run.rows.recv()) rows.push_back(describe(*row));
  auto joined = run.join();
  EXPECT_TRUE(joined.has_value() && *joined) << file.path;
  return rows;
}

// Each data line of these files holds one entry; some have a quote inside a
// field, one a quote that opens a field and never closes, and the KeePassXC
// one also a real note over two lines.
TEST(StrayQuotes, EveryEntryBecomesOneRowOrOneRowError) {
  const struct {
    const char* name;
    std::vector<std::string> rows;
  } cases[] = {
      {"apple_passwords_stray_quotes.csv",
       {
           "slice username=alice url=https://example.com/",
           "slice username=bob url=https://shop.example/",
           "slice username=~carol url=https://bank.example/",
           "slice username=dave url=https://mail.example/",
           "slice username=erin url=https://forum.example/",
           "slice username=admin url=http://192.168.1.1/",
       }},
      {"keepassxc_stray_quotes.csv",
       {
           // The quote inside the password hides the URL column: a row error.
           R"js({"type":"keepass_xc","details":{"type":"missing_url","details":{"element_title":"Mail"}}})js",
           "slice username=octocat url=https://github.com/login last_used=~2023-05-06T07:08:09Z",
           "slice username=bob url=https://shop.example/ last_used=~2023-05-06T07:08:09Z",
           "slice username=carol url=https://bank.example/ last_used=~2023-05-06T07:08:09Z",
           "slice username=erin url=https://forum.example/ last_used=~2024-02-29T23:59:59Z",
           "slice username=admin url=http://192.168.1.1/ last_used=~2023-05-06T07:08:09Z",
       }},
  };
  for (const auto& c : cases) {
    const auto file = ExportFile::detect(testing::fixture(c.name));
    ASSERT_TRUE(file) << c.name;
    EXPECT_EQ(read_all(*file), c.rows) << c.name;
    // The estimate counts what the reading delivers, so progress completes.
    EXPECT_EQ(file->count_elements().value(), c.rows.size()) << c.name;
  }
}

std::string keepass_row(std::string_view title, std::string_view notes) {
  return R"("Root",")" + std::string(title) + R"(","user","pw","https://example.com/",")" + std::string(notes) +
         R"(","","0","2023-05-06T07:08:09Z","")"
         "\n";
}

TEST(OverlongRecords, ANoteOverTheLimitIsOneRowErrorAndReadingGoesOn) {
  TempDir dir;
  const std::string huge_note = "first line\n" + std::string(csv::max_record_bytes, 'n') + "\nlast line";
  const auto path = dir.write("k.csv", std::string(keepass_header) + keepass_row("Before", "") +
                                           keepass_row("Huge", huge_note) + keepass_row("After", "a\nb"));
  const ExportFile file{ExportFormat::keepass_xc, path};
  const std::vector<std::string> rows{
      "slice username=user url=https://example.com/ last_used=~2023-05-06T07:08:09Z",
      R"({"type":"keepass_xc","details":{"type":"record_too_long","details":{"line":3}}})",
      "slice username=user url=https://example.com/ last_used=~2023-05-06T07:08:09Z",
  };
  EXPECT_EQ(read_all(file), rows);
  EXPECT_EQ(file.count_elements().value(), rows.size());
}

TEST(OverlongRecords, AStrayQuoteBeforeMoreThanTheLimitLosesNoRow) {
  TempDir dir;
  // A password that begins with a quote, then rows without any quote, more
  // bytes of them than a record may hold.
  const std::string padding(1000, 'p');
  std::string content = "Title,URL,Username,Password,Notes,OTPAuth\nStray,https://stray.example/,me,\"pw,,\n";
  std::size_t rows = 1;
  while (content.size() <= csv::max_record_bytes + 1000) {
    content +=
        "Site" + std::to_string(rows) + ",https://example.com/,u" + std::to_string(rows) + "," + padding + ",,\n";
    ++rows;
  }
  const ExportFile file{ExportFormat::apple_passwords, dir.write("a.csv", content)};
  const std::vector<std::string> read = read_all(file);
  ASSERT_EQ(read.size(), rows);
  EXPECT_EQ(read.front(), "slice username=me url=https://stray.example/");
  EXPECT_EQ(read.back(), "slice username=u" + std::to_string(rows - 1) + " url=https://example.com/");
  EXPECT_EQ(file.count_elements().value(), rows);
}

TEST(OverlongRecords, TheRowErrorsJson) {
  const ExportFileParseElementError apple = ApplePasswordsElementError{RecordTooLong{{12}}};
  EXPECT_EQ(util::json::to_text(apple).value(),
            R"({"type":"apple_passwords","details":{"type":"record_too_long","details":{"line":12}}})");
}

}  // namespace
}  // namespace vantory::password_manager
