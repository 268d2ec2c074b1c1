/*
 * Tests how an export is recognised. is_csv_file looks at the path's extension. get_header reads
 * the first physical line and drops trailing white space. header_matches compares that line's
 * fields with a format's columns. ExportFile::detect combines all three and answers none for
 * anything it cannot read, and the per-format is_export_of checks must agree with it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "csv/csv.h"
#include "format.h"
#include "test_support.h"
#include "vantory/password_manager/export_file.h"

namespace vantory::password_manager {
namespace {

using testing::TempDir;

// Headers written out the way the exporters write them. For KeePassXC, the all-unquoted and the
// all-quoted forms must both match.
constexpr std::string_view apple_header = "Title,URL,Username,Password,Notes,OTPAuth";
constexpr std::string_view keepass_plain_header =
    "Group,Title,Username,Password,URL,Notes,TOTP,Icon,Last Modified,Created";
constexpr std::string_view keepass_quoted_header =
    R"("Group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created")";

// The extension is compared without regard to case. A trailing slash still counts as naming
// "x.csv", while a name that is only ".csv" has no extension. A directory named *.csv earlier in
// the path does not count, and extensions with non-ASCII bytes never match.
TEST(IsCsvFile, LooksAtTheLastComponentsExtensionOnly) {
  const struct {
    const char* path;
    bool csv;
  } cases[] = {
      {"export.csv", true},
      {"/home/u/export.CSV", true},
      {"a.Csv", true},
      {"a.b.csv", true},
      {"..csv", true},
      {"dir/x.csv/", true},
      {".csv", false},
      {"export.txt", false},
      {"export.csvx", false},
      {"export", false},
      {"csv", false},
      {"dir.csv/export", false},
      {"export.c\xC3\xA9", false},
      {"export.\xFF\xFE\xFD", false},
  };
  for (const auto& c : cases) EXPECT_EQ(csv::is_csv_file(c.path), c.csv) << c.path;
}

// Only trailing white space is removed, including the non-ASCII White_Space shown. The header is a
// physical line, so a quoted field with a line feed in it is cut at that line feed. A line of
// exactly max_header_bytes with no line feed is still accepted.
TEST(GetHeader, FirstLineWithTrailingWhiteSpaceRemoved) {
  TempDir dir;
  const struct {
    std::string content;
    std::string header;
  } cases[] = {
      {"a,b\nrest\n", "a,b"},
      {"a,b\r\nrest\r\n", "a,b"},
      {"a,b \t\xC2\xA0\r\n", "a,b"},  // White_Space, U+00A0 included
      {"  a,b\n", "  a,b"},           // leading white space is kept
      {"a,b", "a,b"},                 // no line feed at all
      {"\n", ""},                     // an empty first line
      {"\"Gr\noup\",x\n", "\"Gr"},    // a physical line, not a record
      {std::string(csv::max_header_bytes, 'x'), std::string(csv::max_header_bytes, 'x')},
  };
  for (const auto& c : cases) {
    const auto header = csv::get_header(dir.write("h.csv", c.content));
    ASSERT_TRUE(header) << c.content << ": " << header.error().message();
    EXPECT_EQ(*header, c.header) << c.content;
  }
}

// Each failure has its own message. A first line over max_header_bytes fails whether or not a line
// feed ever follows. A missing file keeps the system's error code.
TEST(GetHeader, FailsForEmptyBrokenOrEndlessFirstLines) {
  TempDir dir;
  const struct {
    std::string content;
    std::string message;
  } cases[] = {
      {"", "File is empty"},
      {"Ti\xFFtle\n", "stream did not contain valid UTF-8"},
      {std::string(csv::max_header_bytes + 1, 'x'), "first line is longer than 8192 bytes"},
      {std::string(100'000, 'x') + "\n", "first line is longer than 8192 bytes"},
  };
  for (const auto& c : cases) {
    const auto header = csv::get_header(dir.write("h.csv", c.content));
    ASSERT_FALSE(header) << c.message;
    EXPECT_EQ(header.error().message(), c.message);
  }
  const auto missing = csv::get_header(dir.path() / "missing.csv");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

// Each field, quoted or not, must equal its column exactly, and the count must be the same. White
// space around or inside the quotes, a change of case, a missing or extra field, a trailing comma,
// doubled quotes, an unbalanced quote, or a missing space between words all fail, and so does an
// empty header.
TEST(HeaderMatches, FieldsEqualTheColumnsQuotedOrNot) {
  const struct {
    std::string header;
    bool matches;
  } cases[] = {
      {std::string(keepass_plain_header), true},
      {std::string(keepass_quoted_header), true},
      {R"(Group,"Title",Username,Password,URL,Notes,TOTP,Icon,"Last Modified",Created)", true},
      {R"("Group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified")", false},
      {std::string(keepass_quoted_header) + ",", false},
      {std::string(keepass_quoted_header) + R"(,"Extra")", false},
      {R"( "Group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created")", false},
      {R"("Group" ,"Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created")", false},
      {R"("Group", "Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created")", false},
      {R"(" Group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created")", false},
      {R"("group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created")", false},
      {R"("Group,Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created")", false},
      {R"("Gro""up","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created")", false},
      {R"(Gr"oup",Title,Username,Password,URL,Notes,TOTP,Icon,Last Modified,Created)", false},
      {R"("Group,"Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created")", false},
      {"Group,Title,Username,Password,URL,Notes,TOTP,Icon,LastModified,Created", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(csv::header_matches(c.header, keepassxc::Format::columns), c.matches) << c.header;
}

// detect needs both a .csv name and a first line matching one format. Trailing white space, CRLF
// and quoted fields are accepted. Anything before the header text is rejected: a leading space,
// extra leading bytes, an empty first line, or padding that pushes the first line past
// max_header_bytes.
TEST(ExportFileDetect, RecognisesBothFormatsByNameAndFirstLine) {
  TempDir dir;
  const std::string apple(apple_header);
  const std::string keepass(keepass_plain_header);
  const struct {
    const char* name;
    std::string content;
    std::optional<ExportFormat> format;
  } cases[] = {
      {"export.CSV", apple + "\r\nrow\r\n", ExportFormat::apple_passwords},
      {"export.csv", apple + " \t\n", ExportFormat::apple_passwords},
      {"export.csv", apple, ExportFormat::apple_passwords},
      {"export.csv",
       R"("Title","URL","Username","Password","Notes","OTPAuth")"
       "\n",
       ExportFormat::apple_passwords},
      {"export.csv", keepass + "\n", ExportFormat::keepass_xc},
      {"export.csv", std::string(keepass_quoted_header) + "\n\"Root\",\"x\"\n", ExportFormat::keepass_xc},
      {"export.txt", apple + "\n", std::nullopt},
      {".csv", apple + "\n", std::nullopt},
      {"export.csv", " " + apple + "\n", std::nullopt},
      {"export.csv", "\xEF\xBB\xBF" + apple + "\n", std::nullopt},
      {"export.csv", "title,url,username,password,notes,otpauth\n", std::nullopt},
      {"export.csv", "Title, URL,Username,Password,Notes,OTPAuth\n", std::nullopt},
      {"export.csv", apple + ",Extra\n", std::nullopt},
      {"export.csv", "Title,URL,Username,Password\n", std::nullopt},
      {"export.csv", "", std::nullopt},
      {"export.csv", "\n" + apple + "\n", std::nullopt},
      {"export.csv", std::string(csv::max_header_bytes, ' ') + apple + "\n", std::nullopt},
  };
  // Each case writes its own file and removes it at the end, so only one case's file stands in the
  // directory at a time.
  for (const auto& c : cases) {
    const auto path = dir.write(c.name, c.content);
    const auto found = ExportFile::detect(path);
    if (c.format) {
      ASSERT_TRUE(found) << c.name << ": " << c.content;
      EXPECT_EQ(found->format, *c.format) << c.content;
      EXPECT_EQ(found->path, path);
    } else {
      EXPECT_FALSE(found) << c.name << ": " << c.content;
    }
    // The per-format checks agree with the combined one.
    EXPECT_EQ(is_export_of<apple_passwords::Format>(path), c.format == ExportFormat::apple_passwords) << c.content;
    EXPECT_EQ(is_export_of<keepassxc::Format>(path), c.format == ExportFormat::keepass_xc) << c.content;
    std::filesystem::remove(path);
  }
}

TEST(ExportFileDetect, AnswersNoneForWhatCannotBeRead) {
  TempDir dir;
  EXPECT_FALSE(ExportFile::detect(dir.path() / "missing.csv"));
  const auto folder = dir.path() / "folder.csv";
  std::filesystem::create_directory(folder);
  EXPECT_FALSE(ExportFile::detect(folder));
  const auto fifo = dir.path() / "fifo.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, so this case hangs if detect opens it
  // that way.
  EXPECT_FALSE(ExportFile::detect(fifo));  // and does not wait for a writer

  const auto locked = dir.write("locked.csv", std::string(apple_header) + "\n");
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  // Root can still read a file whose permissions are all removed, so this case is checked only
  // when the tests do not run as root.
  if (!testing::running_as_root()) {
    EXPECT_FALSE(ExportFile::detect(locked));
  }
}

}  // namespace
}  // namespace vantory::password_manager
