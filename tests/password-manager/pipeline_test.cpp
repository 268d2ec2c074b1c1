// The reader task: rows through the queue, the end of a run, and when the
// export may be deleted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "csv/csv.h"
#include "special_files.h"
#include "test_support.h"
#include "vantory/password_manager/export_file.h"
#include "vantory/password_manager/parse_run.h"
#include "watchdog.h"

namespace vantory::password_manager {
namespace {

using testing::describe;
using testing::keepass_header;
using testing::TempDir;

std::vector<std::string> drain(ParseRun& run) {
  std::vector<std::string> rows;
  while (auto row = run.rows.recv()) rows.push_back(describe(*row));
  return rows;
}

// The task's outcome as text: "ok", the file error's JSON, or the join error.
std::string outcome(ParseRun& run) {
  auto joined = run.join();
  if (!joined) return joined.error().what();
  if (*joined) return "ok";
  return util::json::to_text(joined->error()).value();
}

constexpr std::string_view apple_header = "Title,URL,Username,Password,Notes,OTPAuth\n";

std::string keepass_rows(int count) {
  std::string out(keepass_header);
  for (int i = 0; i < count; ++i) {
    out += R"("Root","Entry )" + std::to_string(i) +
           R"(","user","pw","https://example.com/","","","0","2023-05-06T07:08:09Z","2022-01-02T03:04:05Z")"
           "\n";
  }
  return out;
}

TEST(ExportFileParse, ReadsCommittedExportsOfBothFormats) {
  const struct {
    const char* name;
    ExportFormat format;
    std::uint64_t count;  // records less the header: a note over two lines is one row
    std::vector<std::string> rows;
  } cases[] = {
      {"apple_passwords.csv",
       ExportFormat::apple_passwords,
       4,
       {"slice username=alice url=https://example.com/", "slice email=~octo@example.com url=https://github/",
        R"js({"type":"apple_passwords","details":{"type":"missing_url","details":{"element_title":"Bank"}}})js",
        "slice username=~admin url=https://192.168.1.1/"}},
      {"keepassxc.csv",
       ExportFormat::keepass_xc,
       5,
       {"slice username=octocat url=https://github.com/login last_used=~2023-05-06T07:08:09Z",
        "slice email=me@example.com url=https://mail.example.com/ last_used=~2023-05-06T07:08:09Z",
        R"js({"type":"keepass_xc","details":{"type":"invalid_url","details":{"element_title":"No scheme","reason":"relative URL without a base"}}})js",
        R"js({"type":"keepass_xc","details":{"type":"missing_username","details":{"element_title":"No user"}}})js",
        "slice username=admin url=http://192.168.1.1/ last_used=~2023-05-06T07:08:09Z"}},
  };
  for (const auto& c : cases) {
    const auto file = ExportFile::detect(testing::fixture(c.name));
    ASSERT_TRUE(file) << c.name;
    EXPECT_EQ(file->format, c.format);
    EXPECT_EQ(file->count_elements().value(), c.count) << c.name;
    auto run = file->parse(false);
    EXPECT_EQ(drain(run), c.rows) << c.name;
    EXPECT_EQ(outcome(run), "ok");
  }
}

TEST(ExportFileParse, CountIsTheRecordsThatAreDelivered) {
  TempDir dir;
  const std::string row = "x,example.com,u,,,\n";
  const struct {
    std::string content;
    std::uint64_t count;
    std::size_t delivered;
  } cases[] = {
      {std::string(apple_header) + row + row + row, 3, 3},
      {std::string(apple_header) + row + row + row.substr(0, row.size() - 1), 3, 3},
      {std::string(apple_header), 0, 0},
      {std::string(apple_header.substr(0, apple_header.size() - 1)), 0, 0},
      {std::string(apple_header) + row + "\n" + row, 3, 3},  // the blank line is a row (an error)
      {std::string(apple_header) + "x,example.com,u,\"pw\nmore\nlines\",,\n" + row, 2, 2},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    const ExportFile file{ExportFormat::apple_passwords, dir.write("e.csv", c.content)};
    EXPECT_EQ(file.count_elements().value(), c.count) << c.content;
    auto run = file.parse(false);
    EXPECT_EQ(drain(run).size(), c.delivered) << c.content;
    EXPECT_EQ(outcome(run), "ok");
  }
}

TEST(ExportFileParse, FileLevelFailuresEndTheReadingAfterTheRowsBefore) {
  TempDir dir;
  const ExportFile missing{ExportFormat::keepass_xc, dir.path() / "missing.csv"};
  EXPECT_EQ(
      util::json::to_text(missing.count_elements().error()).value(),
      R"js({"type":"keepass_xc","details":{"type":"not_found","details":"No such file or directory (os error 2)"}})js");
  auto run = missing.parse(true);
  EXPECT_TRUE(drain(run).empty());
  EXPECT_EQ(
      outcome(run),
      R"js({"type":"keepass_xc","details":{"type":"not_found","details":"No such file or directory (os error 2)"}})js");

  const auto folder = dir.path() / "folder.csv";
  std::filesystem::create_directory(folder);
  run = ExportFile{ExportFormat::apple_passwords, folder}.parse(true);
  EXPECT_TRUE(drain(run).empty());
  EXPECT_EQ(outcome(run),
            R"js({"type":"apple_passwords","details":{"type":"io","details":"the path is not a regular file"}})js");
  EXPECT_TRUE(std::filesystem::is_directory(folder));

  const auto broken = dir.write("broken.csv", keepass_rows(2) + "\"Root\",\"\xFF\"\n" + keepass_rows(1));
  run = ExportFile{ExportFormat::keepass_xc, broken}.parse(true);
  EXPECT_EQ(drain(run).size(), 2u);
  EXPECT_EQ(outcome(run),
            R"js({"type":"keepass_xc","details":{"type":"io","details":"stream did not contain valid UTF-8"}})js");
  EXPECT_TRUE(std::filesystem::exists(broken));

  if (!testing::running_as_root()) {
    const auto locked = dir.write("locked.csv", keepass_rows(1));
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    run = ExportFile{ExportFormat::keepass_xc, locked}.parse(true);
    EXPECT_TRUE(drain(run).empty());
    EXPECT_EQ(
        outcome(run),
        R"js({"type":"keepass_xc","details":{"type":"permission_denied","details":"Permission denied (os error 13)"}})js");
  }
}

TEST(ExportFileParse, DeletesOnlyAfterTheConsumerTookEveryRow) {
  TempDir dir;
  const ExportFile file{ExportFormat::keepass_xc, dir.path() / "k.csv"};

  // A complete read deletes; without the flag the file stays.
  dir.write("k.csv", keepass_rows(25));
  auto run = file.parse(false);
  EXPECT_EQ(drain(run).size(), 25u);
  EXPECT_EQ(outcome(run), "ok");
  EXPECT_TRUE(std::filesystem::exists(file.path));
  run = file.parse(true);
  EXPECT_EQ(drain(run).size(), 25u);
  EXPECT_EQ(outcome(run), "ok");
  EXPECT_FALSE(std::filesystem::exists(file.path));

  // A header alone is a complete read as well.
  dir.write("k.csv", keepass_rows(0));
  run = file.parse(true);
  EXPECT_TRUE(drain(run).empty());
  EXPECT_EQ(outcome(run), "ok");
  EXPECT_FALSE(std::filesystem::exists(file.path));

  // A consumer that stops early: after one row of many, or with every row
  // already sent into the queue but not taken.
  for (int rows : {40, 3}) {
    dir.write("k.csv", keepass_rows(rows));
    run = file.parse(true);
    // Three rows are one batch: once the first is here, the reader has sent
    // them all and waits at the end to learn whether they were taken.
    ASSERT_TRUE(run.rows.recv());
    EXPECT_EQ(outcome(run), "ok") << rows;
    EXPECT_TRUE(std::filesystem::exists(file.path)) << rows;
  }

  // Dropping the whole run, or cancelling its task, stops it as well.
  dir.write("k.csv", keepass_rows(40));
  { auto dropped = file.parse(true); }
  EXPECT_TRUE(std::filesystem::exists(file.path));
  run = file.parse(true);
  run.task.cancel();
  drain(run);
  EXPECT_EQ(outcome(run), "task was cancelled");
  EXPECT_TRUE(std::filesystem::exists(file.path));
}

TEST(ExportFileParse, RefusesToDeleteWhatIsNoLongerTheExportThatWasRead) {
  TempDir dir;
  const ExportFile file{ExportFormat::keepass_xc, dir.path() / "k.csv"};
  const std::string refused = R"({"type":"delete_file","details":"the export file was not deleted: )";

  // Replaced by another file (even an export) while it was read.
  dir.write("k.csv", keepass_rows(30));
  auto run = file.parse(true);
  ASSERT_TRUE(run.rows.recv());  // the reader has the file open
  dir.write("new.csv", keepass_rows(1));
  std::filesystem::rename(dir.path() / "new.csv", file.path);
  EXPECT_EQ(drain(run).size(), 29u);  // the rows of the file that was opened
  EXPECT_EQ(outcome(run), refused + R"js(the path names another file than the one that was read"})js");
  EXPECT_TRUE(std::filesystem::exists(file.path));

  // Rewritten in place as something else.
  dir.write("k.csv", keepass_rows(30));
  run = file.parse(true);
  ASSERT_TRUE(run.rows.recv());
  {
    std::ofstream rewrite(file.path, std::ios::binary | std::ios::in | std::ios::out);
    rewrite << "Title,URL,Username,Password,Notes,OTPAuth\n";
  }
  drain(run);
  EXPECT_EQ(outcome(run), refused + R"js(the file is no longer a KeePassXC export"})js");
  EXPECT_TRUE(std::filesystem::exists(file.path));

  // A symbolic link is read through, but neither it nor its target is removed.
  const auto target = dir.write("target.csv", keepass_rows(3));
  const auto link = dir.path() / "link.csv";
  std::filesystem::create_symlink(target, link);
  run = ExportFile{ExportFormat::keepass_xc, link}.parse(true);
  EXPECT_EQ(drain(run).size(), 3u);
  EXPECT_EQ(outcome(run), refused + R"js(the path is a symbolic link, not a regular file"})js");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::exists(target));

  // Removed by someone else meanwhile.
  dir.write("k.csv", keepass_rows(30));
  run = file.parse(true);
  ASSERT_TRUE(run.rows.recv());
  std::filesystem::remove(file.path);
  drain(run);
  EXPECT_EQ(outcome(run), refused + R"js(No such file or directory (os error 2)"})js");
}

TEST(ExportFileParse, AFailedRemovalIsReportedWithTheSystemsText) {
  TempDir dir;
  const auto locked_dir = dir.path() / "locked";
  std::filesystem::create_directory(locked_dir);
  const ExportFile file{ExportFormat::keepass_xc, locked_dir / "k.csv"};
  std::ofstream(file.path) << keepass_rows(2);
  std::filesystem::permissions(locked_dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const std::string expected = R"js({"type":"delete_file","details":"Permission denied (os error 13)"})js";
  auto read_and_delete = [&] {
    auto run = file.parse(true);
    const auto rows = drain(run).size();  // the rows stay delivered
    const auto result = outcome(run);
    if (rows != 2 || result != expected || !std::filesystem::exists(file.path)) {
      std::cerr << rows << " rows, " << result << "\n";
      return false;
    }
    return true;
  };
  if (!testing::running_as_root()) {
    EXPECT_TRUE(read_and_delete());
    return;
  }
  // Root may remove files from a read-only directory: read as an
  // unprivileged user, in a child process.
  constexpr uid_t nobody = 65534;
  ASSERT_EQ(::chown(locked_dir.c_str(), nobody, nobody), 0);
  ASSERT_EQ(::chown(file.path.c_str(), nobody, nobody), 0);
  std::filesystem::permissions(dir.path(), std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
    ::_exit(read_and_delete() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ParseFile, TheQueueHoldsTenRowsAndTheReaderWaitsForRoom) {
  TempDir dir;
  const auto path = dir.write("k.csv", keepass_rows(30));
  auto [sender, receiver] = runtime::Channel<ExportRow>::bounded(row_queue_capacity);
  std::atomic<int> parsed = 0;
  // Rows the consumer has set out to take: counted before each take, so
  // that at any moment the reader can have parsed at most this many plus
  // the ten in the queue plus the one in its hand.
  std::atomic<int> taking = 0;
  std::atomic<bool> overran = false;
  auto task = runtime::spawn([&, tx = std::move(sender)] {
    return csv::parse_file(path, tx, [&](const csv::Record&) -> ExportRow {
      if (++parsed > taking + static_cast<int>(row_queue_capacity) + 1) overran = true;
      parsed.notify_all();
      return util::Err{ExportFileParseElementError{KeePassXcElementError{MissingTitle{}}}};
    });
  });
  // Ten rows wait in the queue and the eleventh in the reader's send.
  for (int seen = parsed; seen < 11; seen = parsed) parsed.wait(seen);
  EXPECT_EQ(parsed, 11);
  EXPECT_FALSE(task.is_finished());

  int received = 0;
  for (++taking; receiver.recv(); ++taking) ++received;
  EXPECT_FALSE(overran) << "the reader parsed more rows than the queue had room for";
  EXPECT_EQ(received, 30);
  auto result = task.join();
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(*result);
  EXPECT_TRUE((*result)->reached_end);
}

TEST(ParseFile, StopsWithoutAnErrorWhenTheReceiverIsGone) {
  TempDir dir;
  const auto path = dir.write("k.csv", keepass_rows(30));
  auto [sender, receiver] = runtime::Channel<ExportRow>::bounded(row_queue_capacity);
  std::atomic<int> parsed = 0;
  auto task = runtime::spawn([&, tx = std::move(sender)] {
    return csv::parse_file(path, tx, [&](const csv::Record&) -> ExportRow {
      ++parsed;
      return util::Err{ExportFileParseElementError{KeePassXcElementError{MissingTitle{}}}};
    });
  });
  ASSERT_TRUE(receiver.recv());
  receiver = runtime::Receiver<ExportRow>();
  auto result = task.join();
  ASSERT_TRUE(*result);
  EXPECT_FALSE((*result)->reached_end);
  EXPECT_LT(parsed, 30);
}

// The export is a path the user chose: whatever stands there in place of a
// regular file, every step answers at once and nothing is deleted.
TEST(SpecialFiles, EveryStepRefusesAllButRegularFilesAtOnce) {
  using ::vantory::testing::FileKind;
  // Refusing never blocks; the bound turns a hang into a failure naming
  // the test.
  vantory::testing::set_test_time_limit(std::chrono::seconds(10));
  const std::string refused =
      R"js({"type":"keepass_xc","details":{"type":"io","details":"the path is not a regular file"}})js";
  for (const FileKind kind : ::vantory::testing::file_kinds) {
    TempDir dir;
    const ExportFile file{ExportFormat::keepass_xc, dir.path() / "k.csv"};
    ::vantory::testing::place(kind, file.path,
                              [](const std::filesystem::path& p) { std::ofstream(p) << keepass_rows(3); });
    const bool read = ::vantory::testing::is_read(kind);
    const std::string name(::vantory::testing::name_of(kind));

    EXPECT_EQ(ExportFile::detect(file.path), read ? std::optional<ExportFile>(file) : std::nullopt) << name;
    const auto count = file.count_elements();
    EXPECT_EQ(count ? std::to_string(*count) : util::json::to_text(count.error()).value(), read ? "3" : refused)
        << name;
    auto run = file.parse(false);
    EXPECT_EQ(drain(run).size(), read ? 3u : 0u) << name;
    EXPECT_EQ(outcome(run), read ? "ok" : refused) << name;

    run = file.parse(true);
    EXPECT_EQ(drain(run).size(), read ? 3u : 0u) << name;
    const std::string deleted = outcome(run);
    if (kind == FileKind::regular) {
      EXPECT_EQ(deleted, "ok");
      EXPECT_FALSE(std::filesystem::exists(file.path));
    } else {
      // A link is read through but neither it nor its target is removed.
      EXPECT_EQ(
          deleted,
          read
              ? R"js({"type":"delete_file","details":"the export file was not deleted: the path is a symbolic link, not a regular file"})js"
              : refused)
          << name;
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(file.path))) << name;
    }
  }
}

}  // namespace
}  // namespace vantory::password_manager
