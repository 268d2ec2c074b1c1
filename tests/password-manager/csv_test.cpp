#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "csv/csv.h"
#include "test_support.h"

namespace vantory::password_manager::csv {
namespace {

using testing::TempDir;
using Fields = std::vector<std::string>;

Fields fields_of(std::string_view line) {
  LineParser parser(line);
  Fields out;
  while (auto field = parser.next()) out.push_back(std::move(*field));
  return out;
}

TEST(LineParser, SplitsFieldsAndDropsWhiteSpaceOutsideQuotes) {
  const struct {
    std::string line;
    Fields fields;
  } cases[] = {
      {"a,\"b,c\",d", {"a", "b,c", "d"}},
      {R"("say ""hi""",x)", {"say \"hi\"", "x"}},
      {R"(ab"c,d"e,f)", {"abc,de", "f"}},  // a quote mid-field opens quoting there
      {"", {""}},
      {"a,", {"a", ""}},
      {",,", {"", "", ""}},
      {"John Smith , x", {"JohnSmith", "x"}},
      {"\"John Smith \",x", {"John Smith ", "x"}},
      {"\tjo\vhn\f\r", {"john"}},
      {"a\xC2\xA0" "b,\"a\xC2\xA0" "b\"", {"ab", "a\xC2\xA0" "b"}},          // U+00A0
      {"a\xC2\x85" "b\xE3\x80\x80" "c\xE2\x80\xAF" "d", {"abcd"}},          // U+0085, U+3000, U+202F
      {"M\xC3\xBCller,caf\xC3\xA9,\xE6\x97\xA5\xE6\x9C\xAC", {"M\xC3\xBCller", "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC"}},
      {"\"line one\nline \"\"two\"\"\r\n\",next", {"line one\nline \"two\"\r\n", "next"}},
      {"a\nb,c", {"ab", "c"}},  // a line break outside quotes is white space
      {"\"unclosed,still one", {"unclosed,still one"}},
      {R"("""")", {"\""}},
      {R"("")", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(fields_of(c.line), c.fields) << c.line;
}

std::vector<std::string> records_of(const std::filesystem::path& file, std::size_t limit = max_record_bytes) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + file.string());
  RecordReader reader(fd, limit);
  std::vector<std::string> out;
  for (;;) {
    auto record = reader.next();
    if (!record) {
      out.push_back("error: " + record.error().message());
      break;
    }
    if (!*record) break;
    out.emplace_back(**record);
  }
  ::close(fd);
  return out;
}

TEST(RecordReader, QuotedFieldsContinueAcrossLineBreaks) {
  TempDir dir;
  const std::string long_note(3 * read_buffer_bytes, 'n');
  const struct {
    std::string content;
    std::vector<std::string> records;
  } cases[] = {
      {"h\na\nb\n", {"h", "a", "b"}},
      {"h\na\nb", {"h", "a", "b"}},
      {"h\r\na\r\nb\r", {"h", "a", "b\r"}},
      {"h\n\na\n\n", {"h", "", "a", ""}},
      {"", {}},
      {"\n", {""}},
      {"h\n\"x\ny\",z\nq\n", {"h", "\"x\ny\",z", "q"}},
      {"\"a \"\"q\"\"\nb\"\n\"c\"\n", {"\"a \"\"q\"\"\nb\"", "\"c\""}},
      {"\"x\r\ny\"\r\nz\r\n", {"\"x\r\ny\"", "z"}},
      {"a,\"" + long_note + "\n" + long_note + "\",b\nc\n",
       {"a,\"" + long_note + "\n" + long_note + "\",b", "c"}},
      // A file that ends inside quotes had a stray quote: its lines are records.
      {"h\nab\"c\r\nd\ne\n", {"h", "ab\"c", "d", "e"}},
      {"h\n\"x\ny", {"h", "\"x", "y"}},
      {"h\nok\n\"", {"h", "ok", "\""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(records_of(dir.write("r.csv", c.content)), c.records) << c.content;
  }
}

TEST(RecordReader, FailsOnInvalidUtf8AndOverlongRecords) {
  TempDir dir;
  const struct {
    std::string content;
    std::size_t limit;
    std::vector<std::string> records;
  } cases[] = {
      {"h\nok\nbad\xFF\nnever\n", max_record_bytes, {"h", "ok", "error: stream did not contain valid UTF-8"}},
      {"h\n\xC3\n", max_record_bytes, {"h", "error: stream did not contain valid UTF-8"}},
      {"h\n\xED\xA0\x80\n", max_record_bytes, {"h", "error: stream did not contain valid UTF-8"}},  // a surrogate
      {"0123456789abcdef\n", 16, {"0123456789abcdef"}},
      {"0123456789abcdef\r\n", 16, {"error: a record is longer than 16777216 bytes"}},
      {"h\n\"" + std::string(40'000, 'q') + "\n", 32'000, {"h", "error: a record is longer than 16777216 bytes"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(records_of(dir.write("r.csv", c.content), c.limit), c.records) << c.content.substr(0, 40);
  }
}

TEST(CountLines, CountsEveryLineFeedByte) {
  TempDir dir;
  const struct {
    std::string content;
    std::uint64_t lines;
  } cases[] = {
      {"", 0},
      {"a", 0},
      {"a\n", 1},
      {"a\nb", 1},
      {"h\n\"x\ny\"\n", 3},
      {std::string(3 * read_buffer_bytes + 5, '\n'), 3 * read_buffer_bytes + 5},
  };
  for (const auto& c : cases) {
    const auto lines = count_lines(dir.write("c.csv", c.content));
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, c.lines) << c.content.substr(0, 20);
  }
  const auto missing = count_lines(dir.path() / "missing.csv");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace vantory::password_manager::csv
