#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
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
      {"a\xC2\xA0"
       "b,\"a\xC2\xA0"
       "b\"",
       {"ab",
        "a\xC2\xA0"
        "b"}},  // U+00A0
      {"a\xC2\x85"
       "b\xE3\x80\x80"
       "c\xE2\x80\xAF"
       "d",
       {"abcd"}},  // U+0085, U+3000, U+202F
      {"M\xC3\xBCller,caf\xC3\xA9,\xE6\x97\xA5\xE6\x9C\xAC",
       {"M\xC3\xBCller", "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC"}},
      {"\"line one\nline \"\"two\"\"\r\n\",next", {"line one\nline \"two\"\r\n", "next"}},
      {"a\nb,c", {"ab", "c"}},  // a line break outside quotes is white space
      {"\"unclosed,still one", {"unclosed,still one"}},
      {R"("""")", {"\""}},
      {R"("")", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(fields_of(c.line), c.fields) << c.line;
}

// The records of a file as texts ("too long (line N)" for a skipped one,
// "error: …" for a failure). Checks on the way that each record begins on
// the line after the last one ended, so no line of the file is lost or read
// twice, and that skipping splits the file into as many records.
std::vector<std::string> records_of(const std::filesystem::path& file, std::size_t limit = max_record_bytes) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + file.string());
  RecordReader reader(fd, limit);
  std::vector<std::string> out;
  std::optional<std::uint64_t> next_line = 1;  // unknown after a skipped record
  bool failed = false;
  for (;;) {
    auto record = reader.next();
    if (!record) {
      out.push_back("error: " + record.error().message());
      failed = true;
      break;
    }
    if (!*record) break;
    const Record& r = **record;
    if (next_line) {
      EXPECT_EQ(r.line, *next_line) << "record " << out.size() << " of " << file;
    }
    next_line.reset();
    if (r.too_long) {
      out.push_back("too long (line " + std::to_string(r.line) + ")");
    } else {
      out.emplace_back(r.text);
      next_line = r.line + 1 + static_cast<std::uint64_t>(std::count(r.text.begin(), r.text.end(), '\n'));
    }
  }
  ::close(fd);
  if (!failed) {
    const int again = ::open(file.c_str(), O_RDONLY);
    RecordReader counter(again, limit);
    std::size_t skipped = 0;
    while (counter.skip().value()) ++skipped;
    ::close(again);
    EXPECT_EQ(skipped, out.size()) << "skip and next split " << file << " differently";
  }
  return out;
}

void expect_records(const std::filesystem::path& file, const std::vector<std::string>& expected,
                    std::size_t limit = max_record_bytes) {
  EXPECT_EQ(records_of(file, limit), expected);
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
      {"a,\"" + long_note + "\n" + long_note + "\",b\nc\n", {"a,\"" + long_note + "\n" + long_note + "\",b", "c"}},
      // White space may stand around a quoted field.
      {"a, \"x\ny\" ,b\nc\n", {"a, \"x\ny\" ,b", "c"}},
      {"a,\t\"x\ny\"\t\nc\n", {"a,\t\"x\ny\"\t", "c"}},
      // Two quoted fields over several lines in one record.
      {"\"a\nb\",\"c\nd\"\ne\n", {"\"a\nb\",\"c\nd\"", "e"}},
  };
  for (const auto& c : cases) expect_records(dir.write("r.csv", c.content), c.records);
}

TEST(RecordReader, AQuoteInsideAFieldEndsWithItsLine) {
  TempDir dir;
  const struct {
    std::string content;
    std::vector<std::string> records;
  } cases[] = {
      // Passwords with a quote in them: the rows between stay rows.
      {"h\na,ab\"c,x\nb,d,e\nc,ab\"c,y\n", {"h", "a,ab\"c,x", "b,d,e", "c,ab\"c,y"}},
      {"h\nab\"c\r\nd\ne\n", {"h", "ab\"c", "d", "e"}},
      {"h\n\"n1\nn2\",x\"y\nz\n", {"h", "\"n1\nn2\",x\"y", "z"}},
      // A quote that opens a field but never closes: its lines are records.
      {"h\n\"x\ny", {"h", "\"x", "y"}},
      {"h\nok\n\"", {"h", "ok", "\""}},
      {"h\na,\"pw\nb,c\nd,\"\"e\n", {"h", "a,\"pw", "b,c", "d,\"\"e"}},
      // ... or closes in the middle of a field, so it was no quoted field.
      {"h\na,\"pw\nb,c\"d\ne\n", {"h", "a,\"pw", "b,c\"d", "e"}},
      {"h\na,\"pw\nb,\"c\",d\ne\n", {"h", "a,\"pw", "b,\"c\",d", "e"}},
      {"h\n\"a\nb\",\"c\nd\"e\nf\n", {"h", "\"a\nb\",\"c", "d\"e", "f"}},
      // A quoted field that closed on its own line may be followed by anything.
      {"h\n\"ab\"c,\"d\ne\"\nf\n", {"h", "\"ab\"c,\"d\ne\"", "f"}},
  };
  for (const auto& c : cases) expect_records(dir.write("r.csv", c.content), c.records);
}

TEST(RecordReader, AnOverlongRecordIsSkippedAndReadingGoesOn) {
  TempDir dir;
  const std::string q40(40, 'q');
  std::string many_rows;
  std::vector<std::string> rows_read;
  for (int i = 0; i < 20; ++i) {
    many_rows += "row," + std::to_string(i) + "\n";
    rows_read.push_back("row," + std::to_string(i));
  }
  std::vector<std::string> stray_then_rows{"h", "a,\"pw"};
  stray_then_rows.insert(stray_then_rows.end(), rows_read.begin(), rows_read.end());
  const struct {
    std::string content;
    std::size_t limit;
    std::vector<std::string> records;
  } cases[] = {
      {"0123456789abcdef\n", 16, {"0123456789abcdef"}},
      {"0123456789abcdef\r\n", 16, {"too long (line 1)"}},
      {"h\n" + q40 + "\nok\n", 32, {"h", "too long (line 2)", "ok"}},
      {"h\n" + q40 + "\nok", 32, {"h", "too long (line 2)", "ok"}},
      {"h\n" + q40, 32, {"h", "too long (line 2)"}},
      // A quoted note over the limit: skipped whole, the next row follows.
      {"h\n\"" + q40 + "\n" + q40 + "\",x\nok\n", 32, {"h", "too long (line 2)", "ok"}},
      {"h\n\"a\nb\"\n\"" + q40 + "\n" + q40 + "\"\nok\n", 32, {"h", "\"a\nb\"", "too long (line 4)", "ok"}},
      // A stray quote that would make the rest one long record: only its line
      // is affected, however far the quote reached.
      {"h\na,\"pw\n" + many_rows, 32, stray_then_rows},
      {"h\n\"" + q40 + "\nok\n", 32, {"h", "too long (line 2)", "ok"}},
  };
  for (const auto& c : cases) expect_records(dir.write("r.csv", c.content), c.records, c.limit);
}

TEST(RecordReader, FailsOnInvalidUtf8) {
  TempDir dir;
  const struct {
    std::string content;
    std::vector<std::string> records;
  } cases[] = {
      {"h\nok\nbad\xFF\nnever\n", {"h", "ok", "error: stream did not contain valid UTF-8"}},
      {"h\n\xC3\n", {"h", "error: stream did not contain valid UTF-8"}},
      {"h\n\xED\xA0\x80\n", {"h", "error: stream did not contain valid UTF-8"}},  // a surrogate
  };
  for (const auto& c : cases) expect_records(dir.write("r.csv", c.content), c.records);
}

TEST(CountRows, CountsTheRecordsReadingDelivers) {
  TempDir dir;
  const struct {
    std::string content;
    std::uint64_t rows;
  } cases[] = {
      {"", 0},
      {"h", 0},
      {"h\n", 0},
      {"h\na", 1},
      {"h\na\n", 1},
      {"h\n\"x\ny\"\nz\n", 2},
      {"h\na,ab\"c\nb\nc,ab\"c\n", 3},
      {"h\na,\"pw\nb\nc\n", 3},
  };
  for (const auto& c : cases) {
    const auto rows = count_rows(dir.write("c.csv", c.content));
    ASSERT_TRUE(rows) << c.content;
    EXPECT_EQ(*rows, c.rows) << c.content;
  }
  EXPECT_EQ(util::json::to_text(count_rows(dir.path() / "missing.csv").error()).value(),
            R"js({"type":"not_found","details":"No such file or directory (os error 2)"})js");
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
