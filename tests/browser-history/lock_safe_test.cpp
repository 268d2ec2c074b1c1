#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <semaphore>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ended_process.h"
#include "fixture.h"
#include "sqlite/lock_safe.h"
#include "sqlite/lock_safe/room_claim.h"
#include "vantory/browser_history/private_copies.h"
#include "vantory/util/file_descriptor.h"
#include "vantory/util/json/mapping.h"

namespace vantory::browser_history::sqlite {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestHome;
using testing::TestMount;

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

// What a file takes on its file system.
std::uint64_t allocated_bytes(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw std::system_error(errno, std::generic_category(), path.string());
  return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

void sync_file(const fs::path& path) {
  util::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.is_open() || ::fsync(fd.get()) != 0) throw std::system_error(errno, std::generic_category(), path.string());
}

void write_at(const fs::path& path, std::uint64_t offset, std::string_view text) {
  util::FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  const auto written = ::pwrite(fd.get(), text.data(), text.size(), static_cast<off_t>(offset));
  if (!fd.is_open() || written != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("cannot write " + path.string());
}

std::string read_at(const fs::path& path, std::uint64_t offset, std::size_t size) {
  util::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string text(size, '?');
  const auto read = ::pread(fd.get(), text.data(), size, static_cast<off_t>(offset));
  text.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
  return text;
}

std::int64_t count_visits(const fs::path& database) {
  sqlite3* db = nullptr;
  std::int64_t count = -1;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT count(*) FROM visits", -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    count = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return count;
}

// A file stretched with holes (truncate -s) holds far less than its size;
// its copy must hold no more, or a stretched History fills the temporary
// directory with zeros.
TEST(LockSafeCopy, ASparseDatabaseIsCopiedWithItsHolesAndStillReads) {
  TestHome home;
  const fs::path source = home.home() / "profile/History";
  testing::write_chromium_history(source, testing::numbered_visits(3, 0));
  constexpr std::uint64_t stretched = std::uint64_t{2} << 30;
  fs::resize_file(source, stretched);  // ends in a hole
  // Data at the start, in the middle and at the very end, holes between.
  const fs::path log = source.string() + "-wal";
  constexpr std::uint64_t log_size = std::uint64_t{256} << 20;
  write_at(log, 0, "head");
  write_at(log, log_size / 2 + 100, "middle");
  write_at(log, log_size - 3, "end");

  auto copy = LockSafeSqlitePath::create(source);
  ASSERT_TRUE(copy);
  const fs::path copied_log = copy->path().string() + "-wal";
  EXPECT_EQ(fs::file_size(copy->path()), stretched);
  EXPECT_EQ(fs::file_size(copied_log), log_size);
  // A file system may allocate a little more around the data, never the holes.
  constexpr std::uint64_t slack = 1 << 20;
  EXPECT_LE(allocated_bytes(copy->path()), allocated_bytes(source) + slack);
  EXPECT_LE(allocated_bytes(copied_log), allocated_bytes(log) + slack);

  EXPECT_EQ(read_at(copied_log, 0, 4), "head");
  EXPECT_EQ(read_at(copied_log, log_size / 2 + 100, 6), "middle");
  EXPECT_EQ(read_at(copied_log, log_size - 3, 3), "end");
  EXPECT_EQ(read_at(copied_log, log_size / 2, 100), std::string(100, '\0'));
  EXPECT_EQ(count_visits(copy->path()), 3);
}

// A file system without hole tracking reports a stretched file as data
// throughout. Told more data than the file takes, the copy reads it and
// leaves out the blocks of zeros.
TEST(LockSafeCopy, DataBeyondWhatTheFileTakesIsCopiedWithoutItsZeros) {
  TestHome home;
  const fs::path source = home.home() / "stretched";
  constexpr std::uint64_t size = std::uint64_t{16} << 20;
  constexpr std::size_t zeros = std::size_t{4} << 20;
  write_at(source, 0, "head");
  write_at(source, 4096, std::string(zeros, '\0'));  // written, so they are data
  write_at(source, 4096 + zeros, "after zeros");     // a hole after it
  write_at(source, size - 4, "tail");
  const fs::path target = home.home() / "copy";
  {
    util::FileDescriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    util::FileDescriptor to(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    ASSERT_EQ(copy_file_data(from.get(), to.get(), size, /*allocated=*/0), std::error_code());
  }
  EXPECT_EQ(fs::file_size(target), size);
  EXPECT_LE(allocated_bytes(target), std::uint64_t{64} << 10);
  EXPECT_EQ(read_at(target, 0, size), read_at(source, 0, size));
}

// A History of 500 visits with a 100 KiB log beside it, written out so that
// the blocks they take stay as measured: its path and the room its copy needs.
std::pair<fs::path, std::uint64_t> history_with_log(TestHome& home) {
  const fs::path source = home.home() / "profile/History";
  testing::write_chromium_history(source, testing::numbered_visits(500, 0));
  const fs::path log = source.string() + "-wal";
  home.write(log, std::string(std::size_t{100} << 10, 'w'));
  for (const fs::path& file : {source, log}) sync_file(file);
  return {source, allocated_bytes(source) + allocated_bytes(log)};
}

TEST(LockSafeCopy, RefusesBeforeWritingWhenTheTemporaryDirectoryLacksRoom) {
  TestHome home;
  const auto history = history_with_log(home);
  const fs::path& source = history.first;
  const std::uint64_t needed = history.second;
  const fs::path log = source.string() + "-wal";
  ASSERT_GT(allocated_bytes(log), 0u);

  const auto refusal = [&](std::uint64_t free) {
    return R"({"type":"io","details":"No space left on device (os error 28): the temporary directory has )" +
           std::to_string(free) + " bytes free, the copy of the database needs " + std::to_string(needed) + "\"}";
  };
  const auto with_free = [](std::uint64_t free) { return lock_safe::Room{std::uint64_t{1} << 40, free}; };
  struct Row {
    Result<lock_safe::Room, std::error_code> room;
    std::string outcome;  // "copied", or the error's JSON
  };
  const Row rows[] = {
      {with_free(needed), "copied"},
      {with_free(needed + 1), "copied"},
      // Room for the main file alone is not enough: the log comes with it.
      {with_free(allocated_bytes(source)), refusal(allocated_bytes(source))},
      {with_free(needed - 1), refusal(needed - 1)},
      {with_free(0), refusal(0)},
      // No size and nothing free: a file system that gives no figures
      // (ramfs, tmpfs with size=0), not a full one.
      {lock_safe::Room{0, 0}, "copied"},
      {Err{std::make_error_code(std::errc::io_error)},
       R"js({"type":"io","details":"Input/output error (os error 5)"})js"},
  };
  for (const Row& r : rows) {
    const std::string free = r.room ? std::to_string(r.room->free) + " of " + std::to_string(r.room->size) : "none";
    std::optional<std::vector<std::string>> asked_with;  // the private directory's files when asked
    auto copy =
        LockSafeSqlitePath::create(source, [&](const fs::path& dir) -> Result<lock_safe::Room, std::error_code> {
          asked_with = names_in(dir);
          EXPECT_TRUE(dir.filename().string().starts_with(LockSafeSqlitePath::directory_prefix));
          return r.room;
        });
    EXPECT_EQ(asked_with, std::vector<std::string>{}) << free;
    if (r.outcome == "copied") {
      ASSERT_TRUE(copy) << free;
      EXPECT_EQ(names_in(copy->path().parent_path()), (std::vector<std::string>{"History", "History-wal"}));
      EXPECT_EQ(count_visits(copy->path()), 500);
    } else {
      ASSERT_FALSE(copy) << free;
      EXPECT_EQ(util::json::to_text(copy.error()).value(), r.outcome);
      EXPECT_TRUE(home.private_copies().empty()) << free;
    }
  }
}

// A ramfs, or a tmpfs mounted with size=0, grows as long as there is
// memory, and statvfs tells 0 blocks of it: no figures, not a full file
// system. The copy goes ahead.
TEST(LockSafeCopy, AFileSystemThatGivesNoFiguresTakesTheCopy) {
  TestHome home;
  const fs::path source = home.home() / "profile/History";
  testing::write_chromium_history(source, testing::numbered_visits(3, 0));
  struct Row {
    std::string type;
    std::string options;
  };
  const Row rows[] = {{"tmpfs", "size=0"}, {"ramfs", ""}};
  for (const Row& r : rows) {
    TestMount mount(home.tmp(), r.type, r.options);
    if (mount.refusal()) GTEST_SKIP() << "cannot mount a " << r.type << " here (" << *mount.refusal() << ")";
    auto copy = LockSafeSqlitePath::create(source);
    ASSERT_TRUE(copy) << r.type << ": " << util::json::to_text(copy.error()).value();
    EXPECT_EQ(count_visits(copy->path()), 3) << r.type;
  }
}

// Profiles are copied side by side. A copy still being written keeps the
// room it has yet to take: another copy fits only in what is left beside
// it, and what the first has written already is not counted twice.
TEST(LockSafeCopy, ACopyBesideOthersStillBeingWrittenFitsOnlyInTheRoomTheyLeave) {
  TestHome home;
  home.write("db", std::string(10'000, 'd'));
  sync_file(home.home() / "db");
  const std::uint64_t needed = allocated_bytes(home.home() / "db");
  ASSERT_GT(needed, 0u);
  // The copies under way write here; the file system tells the room they
  // take as taken, as a real one does.
  const fs::path under_way = home.home() / "under_way";
  fs::create_directory(under_way);
  const std::uint64_t free_before = needed + 50'000;
  const lock_safe::RoomOf room = [&](const fs::path&) -> Result<lock_safe::Room, std::error_code> {
    return lock_safe::Room{std::uint64_t{1} << 40, free_before - lock_safe::room_taken_in(under_way)};
  };
  const auto refusal = [&](std::uint64_t free) {
    return R"({"type":"io","details":"No space left on device (os error 28): the temporary directory has )" +
           std::to_string(free) + " bytes free, the copy of the database needs " + std::to_string(needed) + "\"}";
  };

  struct Row {
    std::vector<std::uint64_t> claimed;  // by the copies under way
    std::size_t written = 0;             // by them so far
    std::string outcome;                 // "copied", or the error's JSON
  };
  const Row rows[] = {
      {{}, 0, "copied"},
      {{50'000}, 0, "copied"},
      {{50'001}, 0, refusal(needed - 1)},
      {{25'000, 25'001}, 0, refusal(needed - 1)},
      {{50'001}, 20'000, refusal(needed - 1)},
      {{50'000}, 20'000, "copied"},
  };
  for (const Row& r : rows) {
    const std::string label =
        std::to_string(r.claimed.size()) + " under way, " + std::to_string(r.written) + " written";
    fs::remove_all(under_way);
    fs::create_directory(under_way);
    std::vector<lock_safe::RoomClaim> others;
    for (std::uint64_t bytes : r.claimed) {
      auto claim = lock_safe::RoomClaim::take(under_way, bytes, room);
      ASSERT_TRUE(claim) << label;
      others.push_back(std::move(claim).value());
    }
    if (r.written > 0) {
      home.write(under_way / "History", std::string(r.written, 'w'));
      sync_file(under_way / "History");
    }
    auto copy = LockSafeSqlitePath::create(home.home() / "db", room);
    if (r.outcome == "copied") {
      EXPECT_TRUE(copy) << label << ": " << util::json::to_text(copy.error()).value();
    } else {
      ASSERT_FALSE(copy) << label;
      EXPECT_EQ(util::json::to_text(copy.error()).value(), r.outcome) << label;
    }
  }

  // Copies done, written or refused, claim nothing more.
  fs::remove_all(under_way);
  fs::create_directory(under_way);
  EXPECT_TRUE(lock_safe::RoomClaim::take(under_way, free_before, room));
}

// A file system that runs full while a copy is written (another program
// filled it after the check, or a quota) fails the copy as a refusal does,
// with the room the copy had: what is free and what its files took.
TEST(LockSafeCopy, AFileSystemThatRunsFullDuringTheCopyIsToldAsARefusalIs) {
  TestHome home;
  const fs::path dir = home.home() / "copy";
  home.write(dir / "History", std::string(10'000, 'h'));
  sync_file(dir / "History");
  const std::uint64_t taken = allocated_bytes(dir / "History");
  constexpr std::uint64_t needed = 1'000'000;
  constexpr std::uint64_t free_now = 3'000;
  const auto told_room = [](lock_safe::Room room) {
    return [room](const fs::path&) -> Result<lock_safe::Room, std::error_code> { return room; };
  };
  const auto told = [&](std::uint64_t free) { return told_room({std::uint64_t{1} << 40, free}); };
  auto claim = lock_safe::RoomClaim::take(dir, needed, told(needed));
  ASSERT_TRUE(claim);
  const std::string room_text = " bytes free, the copy of the database needs " + std::to_string(needed) + "\"}";
  const std::string no_file = "the temporary directory has no room for another file\"}";
  const std::string no_figures = "the temporary directory has no room left for the copy of the database, which needs " +
                                 std::to_string(needed) + "\"}";

  struct Row {
    int error;
    lock_safe::RoomOf room;
    std::string json;
  };
  const Row rows[] = {
      {ENOSPC, told(free_now),
       R"({"type":"io","details":"No space left on device (os error 28): the temporary directory has )" +
           std::to_string(free_now + taken) + room_text},
      {EDQUOT, told(free_now),
       R"({"type":"io","details":"Disk quota exceeded (os error 122): the temporary directory has )" +
           std::to_string(free_now + taken) + room_text},
      // The file system just said it was full.
      {ENOSPC,
       [](const fs::path&) -> Result<lock_safe::Room, std::error_code> {
         return Err{std::make_error_code(std::errc::io_error)};
       },
       R"({"type":"io","details":"No space left on device (os error 28): the temporary directory has )" +
           std::to_string(taken) + room_text},
      // Out of files, whatever bytes it tells free (a tmpfs with nr_inodes).
      {ENOSPC, told_room({std::uint64_t{1} << 40, std::uint64_t{1} << 30, 100, 0}),
       R"({"type":"io","details":"No space left on device (os error 28): )" + no_file},
      {ENOSPC, told_room({0, 0, 100, 0}),
       R"({"type":"io","details":"No space left on device (os error 28): )" + no_file},
      // No figures, or figures that held the copy (a quota, a tmpfs larger
      // than the memory behind it), tell nothing of the failure.
      {ENOSPC, told_room({0, 0, 0, 0}),
       R"({"type":"io","details":"No space left on device (os error 28): )" + no_figures},
      {EDQUOT, told(needed), R"({"type":"io","details":"Disk quota exceeded (os error 122): )" + no_figures},
      // Other failures keep their own text.
      {EIO, told(free_now), R"js({"type":"io","details":"Input/output error (os error 5)"})js"},
      {EACCES, told(free_now), R"js({"type":"permission_denied","details":"Permission denied (os error 13)"})js"},
  };
  for (const Row& r : rows) {
    const auto error = claim->failed(std::error_code(r.error, std::generic_category()), r.room);
    EXPECT_EQ(util::json::to_text(error).value(), r.json) << r.error;
  }
}

// Writes `size` bytes of data (no holes) to a new file.
void fill_with_data(const fs::path& path, std::uint64_t size) {
  util::FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd.is_open()) throw std::system_error(errno, std::generic_category(), path.string());
  const std::string block(4096, 'f');
  for (std::uint64_t at = 0; at < size;) {
    const auto n = ::write(fd.get(), block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(size - at, 4096)));
    if (n <= 0) throw std::system_error(errno, std::generic_category(), path.string());
    at += static_cast<std::uint64_t>(n);
  }
}

TEST(LockSafeCopy, ACopyThatFindsTheTemporaryDirectoryFullMidwayTellsTheRoomAndLeavesNothing) {
  TestHome home;
  const auto history = history_with_log(home);
  const fs::path& source = history.first;
  const std::uint64_t needed = history.second;

  TestMount mount(home.tmp(), "tmpfs", "size=1m");
  if (mount.refusal()) GTEST_SKIP() << "cannot mount a tmpfs here (" << *mount.refusal() << ")";
  // Right after the check, another program leaves a tenth of what the copy
  // needs.
  const fs::path filler = home.tmp() / "filler";
  bool filled = false;
  auto copy = LockSafeSqlitePath::create(source, [&](const fs::path& dir) {
    auto room = lock_safe::room_of(dir);
    if (!filled && room) {
      fill_with_data(filler, room->free - needed / 10);
      filled = true;
    }
    return room;
  });
  ASSERT_TRUE(filled);
  ASSERT_FALSE(copy);
  EXPECT_EQ(names_in(home.tmp()), std::vector<std::string>{"filler"});
  // The copy had what is free now that its files are gone.
  const std::uint64_t had = lock_safe::room_of(home.tmp()).value().free;
  EXPECT_LT(had, needed);
  EXPECT_EQ(util::json::to_text(copy.error()).value(),
            R"({"type":"io","details":"No space left on device (os error 28): the temporary directory has )" +
                std::to_string(had) + " bytes free, the copy of the database needs " + std::to_string(needed) + "\"}");
}

// A file system can run out of entries (a tmpfs mounted with nr_inodes)
// long before it runs out of bytes, or where it tells no bytes at all
// (size=0). The copy then says that no other file fits, with no figure of
// bytes that would contradict it.
TEST(LockSafeCopy, ATemporaryDirectoryWithNoRoomForAnotherFileSaysSoWithoutFigures) {
  TestHome home;
  const auto history = history_with_log(home);
  const fs::path& source = history.first;
  constexpr int entries = 16;
  const std::string no_file =
      R"({"type":"io","details":"No space left on device (os error 28): the temporary directory has no room for another file"})";
  struct Row {
    std::string options;
    int left = 0;  // entries left free: the private directory, the main file and the log need three
  };
  const Row rows[] = {
      {"nr_inodes=" + std::to_string(entries), 0},        {"nr_inodes=" + std::to_string(entries), 1},
      {"nr_inodes=" + std::to_string(entries), 2},        {"size=0,nr_inodes=" + std::to_string(entries), 0},
      {"size=0,nr_inodes=" + std::to_string(entries), 1},
  };
  for (const Row& r : rows) {
    const std::string label = r.options + ", " + std::to_string(r.left) + " left";
    TestMount mount(home.tmp(), "tmpfs", r.options);
    if (mount.refusal()) GTEST_SKIP() << "cannot mount a tmpfs here (" << *mount.refusal() << ")";
    std::vector<fs::path> fillers;
    for (int n = 0;; ++n) {
      const fs::path filler = home.tmp() / ("filler-" + std::to_string(n));
      util::FileDescriptor fd(::open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      if (!fd.is_open()) {
        ASSERT_EQ(errno, ENOSPC) << label;
        break;
      }
      fillers.push_back(filler);
    }
    ASSERT_GE(fillers.size(), static_cast<std::size_t>(r.left)) << label;
    for (int n = 0; n < r.left; ++n) {
      fs::remove(fillers.back());
      fillers.pop_back();
    }

    auto copy = LockSafeSqlitePath::create(source);
    ASSERT_FALSE(copy) << label;
    EXPECT_EQ(util::json::to_text(copy.error()).value(), no_file) << label;
    EXPECT_EQ(names_in(home.tmp()).size(), fillers.size()) << label;
  }
}

// Threads that each make private copies when asked and hold them until
// told to let go, as the readers of a source's profiles hold theirs while
// they read.
class CopyHolders {
 public:
  struct State {
    std::vector<std::size_t> made;                             // the holder of each copy made, in order
    std::vector<std::pair<std::size_t, std::string>> refused;  // the holder and the error's JSON
    std::size_t measured = 0;                                  // rooms measured by the copies
  };

  explicit CopyHolders(std::size_t count) : requests_(count) {
    for (std::size_t n = 0; n < count; ++n) threads_.emplace_back([this, n] { serve(n); });
  }
  CopyHolders(const CopyHolders&) = delete;
  CopyHolders& operator=(const CopyHolders&) = delete;
  ~CopyHolders() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void make(std::size_t holder, const fs::path& source) { ask(holder, source); }
  void let_go(std::size_t holder) { ask(holder, std::nullopt); }

  // Waits until `done(state)` holds and returns that state.
  template <class Done>
  State wait_for(Done done) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done(state_); });
    return state_;
  }

 private:
  void ask(std::size_t holder, std::optional<fs::path> request) {
    {
      std::lock_guard lock(mutex_);
      requests_[holder].push_back(std::move(request));
    }
    changed_.notify_all();
  }

  Result<lock_safe::Room, std::error_code> measure(const fs::path& dir) {
    {
      std::lock_guard lock(mutex_);
      ++state_.measured;
    }
    changed_.notify_all();
    return lock_safe::room_of(dir);
  }

  void serve(std::size_t n) {
    std::vector<LockSafeSqlitePath> copies;
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return quit_ || !requests_[n].empty(); });
      if (quit_) break;
      const std::optional<fs::path> request = std::move(requests_[n].front());
      requests_[n].pop_front();
      lock.unlock();
      if (!request) {
        copies.clear();
        lock.lock();
        continue;
      }
      auto copy = LockSafeSqlitePath::create(*request, [this](const fs::path& dir) { return measure(dir); });
      lock.lock();
      if (copy) {
        copies.push_back(std::move(copy).value());
        state_.made.push_back(n);
      } else {
        state_.refused.emplace_back(n, util::json::to_text(copy.error()).value());
      }
      changed_.notify_all();
    }
    lock.unlock();
    copies.clear();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  State state_;
  std::vector<std::deque<std::optional<fs::path>>> requests_;  // a copy's source, or none to let go
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

// A file of `size` bytes of data in a fresh directory of its own, named
// History as a profile's is.
fs::path data_file(TestHome& home, const std::string& dir, std::uint64_t size) {
  const fs::path file = home.home() / dir / "History";
  fs::create_directories(file.parent_path());
  fill_with_data(file, size);
  sync_file(file);
  return file;
}

// Profiles are read side by side, each holding its copy while it reads.
// Copies that fit the temporary directory one after another but not all at
// once wait for the others to go, whichever goes first.
TEST(LockSafeCopy, CopiesThatFitOnlyOneAfterAnotherWaitForTheOthersToGo) {
  TestHome home;
  const fs::path source = data_file(home, "profile", std::uint64_t{4} << 20);
  TestMount mount(home.tmp(), "tmpfs", "size=10m");  // two copies fit, three do not
  if (mount.refusal()) GTEST_SKIP() << "cannot mount a tmpfs here (" << *mount.refusal() << ")";
  for (const std::size_t first_to_go : {0, 1}) {
    const std::string label = "copy " + std::to_string(first_to_go) + " goes first";
    CopyHolders holders(3);
    for (std::size_t n = 0; n < 3; ++n) holders.make(n, source);
    // The third copy has measured the room while the first two are held.
    const auto held = holders.wait_for(
        [](const CopyHolders::State& s) { return !s.refused.empty() || (s.made.size() == 2 && s.measured >= 3); });
    ASSERT_TRUE(held.refused.empty()) << label << ": " << held.refused.front().second;
    holders.let_go(held.made[first_to_go]);
    const auto all =
        holders.wait_for([](const CopyHolders::State& s) { return !s.refused.empty() || s.made.size() == 3; });
    ASSERT_TRUE(all.refused.empty()) << label << ": " << all.refused.front().second;
  }
  EXPECT_TRUE(home.private_copies().empty());
}

// A wait only makes sense for copies that go while the copy waits: one
// that would not fit even with them all gone, or only with those its own
// thread holds gone, is refused at once.
TEST(LockSafeCopy, ACopyThatCouldFitOnlyWithCopiesThatWillNotGoIsRefusedAtOnce) {
  TestHome home;
  const fs::path source = data_file(home, "profile", std::uint64_t{4} << 20);
  const fs::path large = data_file(home, "large", std::uint64_t{11} << 20);
  TestMount mount(home.tmp(), "tmpfs", "size=10m");
  if (mount.refusal()) GTEST_SKIP() << "cannot mount a tmpfs here (" << *mount.refusal() << ")";
  const auto refusal = [&](const fs::path& file) {
    return R"({"type":"io","details":"No space left on device (os error 28): the temporary directory has )" +
           std::to_string(lock_safe::room_of(home.tmp()).value().free) +
           " bytes free, the copy of the database needs " + std::to_string(allocated_bytes(file)) + "\"}";
  };
  struct Row {
    std::string label;
    std::vector<std::size_t> holders;  // of the copies held: 0 is the thread that asks last
    fs::path asked;
  };
  const Row rows[] = {
      {"larger than the directory", {1, 2}, large},
      {"held by the thread that asks", {0, 0}, source},
  };
  for (const Row& r : rows) {
    CopyHolders holders(3);
    for (std::size_t n : r.holders) holders.make(n, source);
    holders.wait_for([&](const CopyHolders::State& s) { return s.made.size() + s.refused.size() == r.holders.size(); });
    const std::string expected = refusal(r.asked);
    holders.make(0, r.asked);
    const auto after = holders.wait_for(
        [&](const CopyHolders::State& s) { return s.made.size() + s.refused.size() == r.holders.size() + 1; });
    EXPECT_EQ(after.made.size(), r.holders.size()) << r.label;
    ASSERT_EQ(after.refused.size(), 1u) << r.label;
    EXPECT_EQ(after.refused[0].second, expected) << r.label;
  }
  EXPECT_TRUE(home.private_copies().empty());
}

// Two readers that each hold a copy and ask for another, where either
// fits once the other's is gone: the first waits, the second cannot wait
// for a copy whose holder waits and is refused at once. Once it lets go,
// the first gets its copy.
TEST(LockSafeCopy, TwoCopiesThatCouldEachWaitForTheOtherDoNotDeadlock) {
  TestHome home;
  const fs::path source = data_file(home, "profile", std::uint64_t{4} << 20);
  TestMount mount(home.tmp(), "tmpfs", "size=10m");
  if (mount.refusal()) GTEST_SKIP() << "cannot mount a tmpfs here (" << *mount.refusal() << ")";
  CopyHolders holders(2);
  for (std::size_t n : {0, 1}) {
    holders.make(n, source);
    holders.wait_for([n](const CopyHolders::State& s) { return s.made.size() + s.refused.size() == n + 1; });
  }
  holders.make(0, source);
  const auto waiting =
      holders.wait_for([](const CopyHolders::State& s) { return !s.refused.empty() || s.measured >= 3; });
  holders.make(1, source);
  const auto refused = holders.wait_for([](const CopyHolders::State& s) { return !s.refused.empty(); });
  ASSERT_EQ(refused.refused.size(), 1u);
  EXPECT_EQ(refused.refused[0].first, 1u) << refused.refused[0].second;
  holders.let_go(1);
  const auto after =
      holders.wait_for([](const CopyHolders::State& s) { return s.made.size() + s.refused.size() == 4; });
  EXPECT_EQ(after.made, (std::vector<std::size_t>{0, 1, 0})) << waiting.measured;
}

// A copy of `source` asked for on a thread of its own, as a profile's
// reader asks: each measuring of the room is counted (the first one's free
// room kept), `before_measuring` runs ahead of each, and the outcome is
// "copied" or the error's JSON.
class AskedCopy {
 public:
  explicit AskedCopy(
      const fs::path& source, std::function<void()> before_measuring = [] {})
      : thread_([this, source, before_measuring = std::move(before_measuring)] {
          auto copy = LockSafeSqlitePath::create(source, [&](const fs::path& dir) {
            before_measuring();
            auto room = lock_safe::room_of(dir);
            {
              std::lock_guard lock(mutex_);
              if (++measured_ == 1 && room) first_free_ = room->free;
            }
            changed_.notify_all();
            return room;
          });
          {
            std::lock_guard lock(mutex_);
            outcome_ = copy ? "copied" : util::json::to_text(copy.error()).value();
          }
          changed_.notify_all();
        }) {}
  AskedCopy(const AskedCopy&) = delete;
  AskedCopy& operator=(const AskedCopy&) = delete;
  ~AskedCopy() { join(); }

  // Until it has an outcome, or has measured the room `times` times.
  void wait_for_outcome_or_measured(int times) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return outcome_ || measured_ >= times; });
  }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  // Once joined.
  const std::optional<std::string>& outcome() const { return outcome_; }
  int measured() const { return measured_; }
  std::uint64_t first_free() const { return first_free_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int measured_ = 0;
  std::uint64_t first_free_ = 0;
  std::optional<std::string> outcome_;
  std::thread thread_;  // last: it uses the members above
};

// A copy's files leave its directory before the file system frees their
// room: unlinking a large file on a tmpfs takes milliseconds, and its room
// is free only at the end. A copy asked for meanwhile counts what the copy
// being removed held, whatever is still listed of it: it waits for that
// room where it fits once it is free, and is refused at once, with its
// figures, where it would not fit even then. Here the removal keeps the
// main file open, so that its room stays taken until the copy has been
// asked for.
TEST(RoomClaim, ACopyAskedWhileAnotherIsRemovedCountsTheRoomThatCopyHeld) {
  TestHome home;
  constexpr std::uint64_t mib = std::uint64_t{1} << 20;
  const fs::path fits_alone = data_file(home, "fits", 7 * mib);  // not beside the 6 MiB held
  const fs::path too_large = data_file(home, "large", 11 * mib);
  TestMount mount(home.tmp(), "tmpfs", "size=10m");
  if (mount.refusal()) GTEST_SKIP() << "cannot mount a tmpfs here (" << *mount.refusal() << ")";
  struct Row {
    std::string label;
    bool written;    // or it failed while being written
    bool log_stays;  // listed while the copy is asked for
    fs::path asked;
    bool copied;  // or refused at once
  };
  const Row rows[] = {
      {"a written copy, all of it unlinked", true, false, fits_alone, true},
      {"a written copy, its log still listed", true, true, fits_alone, true},
      {"a copy that failed while written", false, false, fits_alone, true},
      {"a copy larger than the directory", true, false, too_large, false},
  };
  for (const Row& r : rows) {
    const fs::path held_dir = home.tmp() / "held";
    fs::create_directory(held_dir);
    auto held = lock_safe::RoomClaim::take(held_dir, 6 * mib, lock_safe::room_of);
    ASSERT_TRUE(held) << r.label;
    fill_with_data(held_dir / "History", 5 * mib);
    fill_with_data(held_dir / "History-wal", 1 * mib);
    if (r.written) held->written();

    std::optional<AskedCopy> asking;
    held->release_after([&] {
      util::FileDescriptor still_open(::open((held_dir / "History").c_str(), O_RDONLY | O_CLOEXEC));
      fs::remove(held_dir / "History");
      if (!r.log_stays) fs::remove(held_dir / "History-wal");
      asking.emplace(r.asked);
      // A refusal comes while the room is still taken; a wait measures it once.
      asking->wait_for_outcome_or_measured(r.copied ? 1 : std::numeric_limits<int>::max());
      still_open = util::FileDescriptor();
      fs::remove_all(held_dir);
    });
    asking->join();
    if (r.copied) {
      EXPECT_EQ(asking->outcome(), "copied") << r.label;
      EXPECT_EQ(asking->measured(), 2) << r.label;
    } else {
      EXPECT_EQ(asking->outcome(),
                R"({"type":"io","details":"No space left on device (os error 28): the temporary directory has )" +
                    std::to_string(asking->first_free()) + " bytes free, the copy of the database needs " +
                    std::to_string(allocated_bytes(too_large)) + "\"}")
          << r.label;
      EXPECT_EQ(asking->measured(), 1) << r.label;
    }
    EXPECT_TRUE(home.private_copies().empty()) << r.label;
  }
}

// A copy under way writes on while another copy is asked for, also between
// the listing of the copies and the measuring of the room: what it wrote
// by then is taken in that room, and comes back when it goes. The copy
// asked for waits for it.
TEST(RoomClaim, ACopyAskedWhileAnotherIsWrittenCountsWhatThatCopyWroteMeanwhile) {
  TestHome home;
  constexpr std::uint64_t mib = std::uint64_t{1} << 20;
  const fs::path source = data_file(home, "profile", 8 * mib);  // not beside the 6 MiB claimed
  TestMount mount(home.tmp(), "tmpfs", "size=10m");
  if (mount.refusal()) GTEST_SKIP() << "cannot mount a tmpfs here (" << *mount.refusal() << ")";
  const fs::path held_dir = home.tmp() / "held";
  fs::create_directory(held_dir);
  auto held = lock_safe::RoomClaim::take(held_dir, 6 * mib, lock_safe::room_of);
  ASSERT_TRUE(held);
  fill_with_data(held_dir / "History", 2 * mib);

  bool wrote_on = false;
  AskedCopy asking(source, [&] {
    if (!std::exchange(wrote_on, true)) fill_with_data(held_dir / "History-wal", 3 * mib);
  });
  asking.wait_for_outcome_or_measured(1);
  held->release_after([&] { fs::remove_all(held_dir); });
  asking.join();
  EXPECT_EQ(asking.outcome(), "copied");
  EXPECT_EQ(asking.measured(), 2);
  EXPECT_TRUE(home.private_copies().empty());
}

// A claim that fits once a copy of another thread goes waits for it. The
// wait ends when that copy goes (the room is measured again), when the
// claim is stopped, or after its longest wait.
TEST(RoomClaim, AWaitEndsWhenTheCopyGoesWhenItIsStoppedOrAfterItsLongest) {
  TestHome home;
  const fs::path held_dir = home.home() / "held";
  const fs::path asking_dir = home.home() / "asking";
  fs::create_directory(held_dir);
  fs::create_directory(asking_dir);
  // 100 bytes free; the held copy, not yet written, claims 80 of them.
  std::atomic<int> measured = 0;
  std::binary_semaphore asked{0};
  const lock_safe::RoomOf room = [&](const fs::path& dir) -> Result<lock_safe::Room, std::error_code> {
    if (dir == asking_dir && ++measured == 1) asked.release();
    return lock_safe::Room{std::uint64_t{1} << 40, 100};
  };
  enum class Then { goes, stopped, stays };
  struct Row {
    Then then;
    std::chrono::milliseconds longest;
    std::string outcome;  // "taken", or the error's JSON
  };
  const Row rows[] = {
      {Then::goes, lock_safe::longest_room_wait, "taken"},
      {Then::stopped, lock_safe::longest_room_wait,
       R"js({"type":"io","details":"Operation canceled (os error 125)"})js"},
      {Then::stays, std::chrono::milliseconds(50),
       R"js({"type":"io","details":"No space left on device (os error 28): the temporary directory has 20 bytes free, the copy of the database needs 50"})js"},
  };
  for (const Row& r : rows) {
    const std::string label = std::to_string(static_cast<int>(r.then));
    measured = 0;
    std::binary_semaphore held{0};
    std::binary_semaphore done{0};
    std::stop_source stop;
    std::thread holder([&] {
      auto claim = lock_safe::RoomClaim::take(held_dir, 80, room);
      EXPECT_TRUE(claim) << label;
      held.release();
      asked.acquire();
      if (r.then == Then::goes) return;
      if (r.then == Then::stopped) stop.request_stop();
      done.acquire();
    });
    held.acquire();
    const auto start = std::chrono::steady_clock::now();
    auto claim = lock_safe::RoomClaim::take(asking_dir, 50, room, stop.get_token(), r.longest);
    const auto waited = std::chrono::steady_clock::now() - start;
    done.release();
    holder.join();
    if (r.outcome == "taken") {
      EXPECT_TRUE(claim) << label << ": " << util::json::to_text(claim.error()).value();
      EXPECT_EQ(measured, 2) << label;
    } else {
      ASSERT_FALSE(claim) << label;
      EXPECT_EQ(util::json::to_text(claim.error()).value(), r.outcome) << label;
    }
    if (r.then == Then::stays) {
      EXPECT_GE(waited, r.longest);
    }
  }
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

// A copy waiting for room that another copy holds gives up when the
// program quits: that copy is gone, and no new one is made.
TEST(PrivateCopies, QuittingEndsACopysWaitForRoom) {
  TestHome home;
  home.write("db", "x");
  EXPECT_EXIT(
      {
        auto held = LockSafeSqlitePath::create(home.home() / "db");
        if (!held) std::_Exit(2);
        std::atomic<bool> measured = false;
        std::optional<std::string> outcome;
        // The room told leaves none beside the copy held by the main thread,
        // and is enough once it goes.
        const fs::path held_dir = held->path().parent_path();
        std::thread waiter([&] {
          auto copy = LockSafeSqlitePath::create(home.home() / "db", [&](const fs::path&) {
            measured = true;
            return Result<lock_safe::Room, std::error_code>(
                lock_safe::Room{std::uint64_t{1} << 40, lock_safe::room_taken_in(held_dir) > 0 ? 0u : 1u << 20});
          });
          outcome = copy ? "copied" : util::json::to_text(copy.error()).value();
        });
        while (!measured) std::this_thread::yield();
        remove_private_copies();
        waiter.join();
        std::fprintf(stderr, "%s\n", outcome.value_or("none").c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), R"re(\{"type":"io","details":"Operation canceled \(os error 125\)"\})re");
  EXPECT_TRUE(home.private_copies().empty());
}

// A copy under way (or a journal) keeps creating files in its directory
// while the program quits: the directory goes all the same.
TEST(PrivateCopies, QuittingRemovesACopyStillBeingWritten) {
  TestHome home;
  home.write("db", "x");
  EXPECT_EXIT(
      {
        auto copy = LockSafeSqlitePath::create(home.home() / "db");
        if (!copy) std::_Exit(2);
        const fs::path dir = copy->path().parent_path();
        std::atomic<bool> started = false;
        std::atomic<bool> quit = false;
        std::thread writer([&] {
          // Enough files that emptying the directory takes a while, and a
          // bound on them should the directory stay.
          for (int n = 0; !quit && n < 100'000; ++n) {
            const fs::path file = dir / ("part-" + std::to_string(n));
            util::FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
            if (!fd.is_open()) break;  // the directory is gone
            if (n == 5'000) started = true;
          }
          started = true;
        });
        while (!started) std::this_thread::yield();
        remove_private_copies();
        quit = true;
        writer.join();
        if (!home.private_copies().empty()) std::_Exit(3);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(home.private_copies().empty());
}

// A copy that its reader is removing as the program quits is gone when the
// quit returns: the process ends right after it.
TEST(PrivateCopies, QuittingWaitsForACopyItsOwnerIsRemoving) {
  TestHome home;
  home.write("db", "x");
  EXPECT_EXIT(
      {
        std::atomic<bool> removing = false;
        fs::path first;  // the directory's first entry, the first to go
        std::thread reader([&] {
          auto copy = LockSafeSqlitePath::create(home.home() / "db");
          if (!copy) std::_Exit(2);
          // Enough in the directory that removing it takes a while.
          const fs::path dir = copy->path().parent_path();
          for (int n = 0; n < 20'000; ++n) {
            util::FileDescriptor fd(::open((dir / std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
          }
          first = fs::directory_iterator(dir)->path();
          removing = true;
          auto gone = std::move(copy).value();
        });
        // The quit comes once the reader's removal is under way.
        while (!removing) std::this_thread::yield();
        while (fs::exists(first)) std::this_thread::yield();
        remove_private_copies();
        const bool left = !home.private_copies().empty();
        reader.join();
        std::_Exit(left ? 3 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(home.private_copies().empty());
}

}  // namespace
}  // namespace vantory::browser_history::sqlite
