#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "ended_process.h"
#include "fixture.h"
#include "sqlite/lock_safe.h"
#include "vantory/browser_history/private_copies.h"
#include "vantory/util/json/mapping.h"

namespace vantory::browser_history::sqlite {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestHome;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LockSafeCopy, CopiesTheCompanionsThatExistIntoAPrivateDirectory) {
  TestHome home;
  const fs::path source = home.home() / "profile/History";
  home.write(source, "main");
  home.write(source.string() + "-wal", "log");
  home.write(home.home() / "profile/History-shm-not", "unrelated");
  {
    auto copy = LockSafeSqlitePath::create(source);
    ASSERT_TRUE(copy);
    const fs::path dir = copy->path().parent_path();
    EXPECT_EQ(copy->path().filename(), "History");
    EXPECT_EQ(dir.parent_path(), home.tmp());
    EXPECT_TRUE(dir.filename().string().starts_with(LockSafeSqlitePath::directory_prefix));
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"History", "History-wal"}));
    struct stat info {};
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // A second copy of the same file gets a directory of its own.
    auto again = LockSafeSqlitePath::create(source);
    ASSERT_TRUE(again);
    EXPECT_NE(again->path().parent_path(), dir);
    EXPECT_EQ(home.private_copies().size(), 2u);
  }
  EXPECT_TRUE(home.private_copies().empty());

  home.write(source.string() + "-journal", "j");
  home.write(source.string() + "-shm", "s");
  auto all = LockSafeSqlitePath::create(source);
  ASSERT_TRUE(all);
  EXPECT_EQ(names_in(all->path().parent_path()),
            (std::vector<std::string>{"History", "History-journal", "History-shm", "History-wal"}));
}

TEST(LockSafeCopy, FailuresLeaveNoDirectoryBehind) {
  TestHome home;
  struct Row {
    fs::path source;
    std::string json;
  };
  const Row rows[] = {
      {home.home() / "missing/History", R"js({"type":"io","details":"No such file or directory (os error 2)"})js"},
      {home.home() / "..", R"({"type":"missing_file_name","details":")" + (home.home() / "..").string() + "\"}"},
      {"/", R"({"type":"missing_file_name","details":"/"})"},
      {"", R"({"type":"missing_file_name","details":""})"},
      {home.home(), R"js({"type":"io","details":"the path is not a regular file"})js"},
  };
  for (const Row& r : rows) {
    auto copy = LockSafeSqlitePath::create(r.source);
    ASSERT_FALSE(copy) << r.source;
    EXPECT_EQ(util::json::to_text(copy.error()).value(), r.json);
    EXPECT_TRUE(home.private_copies().empty()) << r.source;
  }
}

TEST(LockSafeCopy, TakesNoMoreThanTheSizeTheFileHadWhenItWasOpened) {
  TestHome home;
  // A file that gives more than its size says, as a file still growing
  // does: the kernel's files report 0 bytes and then read as text.
  const fs::path source = "/proc/self/status";
  ASSERT_EQ(fs::file_size(source), 0u);
  auto copy = LockSafeSqlitePath::create(source);
  ASSERT_TRUE(copy);
  EXPECT_EQ(fs::file_size(copy->path()), 0u);
}

TEST(LockSafeCopy, TemporaryDirectoryComesFromTmpdir) {
  TestHome home;
  struct Row {
    std::optional<std::string> tmpdir;
    fs::path expected;
  };
  const Row rows[] = {
      {std::nullopt, "/tmp"},
      {"", "/tmp"},  // empty counts as unset
      {"/var/tmp", "/var/tmp"},
      {"relative/dir", fs::current_path() / "relative/dir"},
  };
  for (const Row& r : rows) {
    ScopedEnv env("TMPDIR", r.tmpdir);
    EXPECT_EQ(temporary_directory(), r.expected);
  }

  // A temporary directory that does not exist: the copy fails as I/O.
  home.write("db", "x");
  ScopedEnv env("TMPDIR", (home.home() / "nowhere").string());
  auto copy = LockSafeSqlitePath::create(home.home() / "db");
  ASSERT_FALSE(copy);
  EXPECT_EQ(util::json::to_text(copy.error()).value(),
            R"js({"type":"io","details":"No such file or directory (os error 2)"})js");
}

TEST(PrivateCopies, AtStartTheCopiesOfEndedProcessesGoAndNothingElse) {
  TestHome home;
  home.write("db", "x");
  auto live = LockSafeSqlitePath::create(home.home() / "db");
  ASSERT_TRUE(live);
  const std::string prefix(LockSafeSqlitePath::directory_prefix);
  const std::string ended = std::to_string(::vantory::testing::ended_process());
  const std::string running = std::to_string(::getppid());
  for (const std::string& name : {prefix + ended + "_123", prefix + ended + "_-45", prefix + running + "_6",
                                  prefix + "789", prefix + ended + "_x", std::string("vantory-other")}) {
    fs::create_directory(home.tmp() / name);
    home.write(home.tmp() / name / "History", "copy");
  }
  home.write(home.tmp() / (prefix + ended + "_7"), "a file, not a copy's directory");

  remove_stale_private_copies();

  std::vector<std::string> kept = names_in(home.tmp());
  std::vector<std::string> expected{live->path().parent_path().filename().string(),
                                    prefix + running + "_6",
                                    prefix + "789",
                                    prefix + ended + "_7",
                                    prefix + ended + "_x",
                                    "vantory-other"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(kept, expected);
  EXPECT_TRUE(fs::exists(live->path()));
}

// Quitting ends the process; the child of a death test quits here.
TEST(PrivateCopies, QuittingRemovesTheCopiesStillOpenAndMakesNoMore) {
  TestHome home;
  home.write("db", "x");
  EXPECT_EXIT(
      {
        auto first = LockSafeSqlitePath::create(home.home() / "db");
        auto second = LockSafeSqlitePath::create(home.home() / "db");
        if (!first || !second) std::_Exit(2);
        remove_private_copies();
        if (!home.private_copies().empty()) std::_Exit(3);
        auto after = LockSafeSqlitePath::create(home.home() / "db");
        if (after) std::_Exit(4);
        std::fprintf(stderr, "%s\n", util::json::to_text(after.error()).value().c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), R"re(\{"type":"io","details":"Operation canceled \(os error 125\)"\})re");
  EXPECT_TRUE(home.private_copies().empty());
}

}  // namespace
}  // namespace vantory::browser_history::sqlite
