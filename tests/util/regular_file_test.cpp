// Files another program controls: only regular files are read, and nothing
// else can hold the reader.
#include "vantory/util/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "temp_dir.h"
#include "watchdog.h"

namespace vantory::util {
namespace {

namespace fs = std::filesystem;
using ::vantory::testing::TempDir;

// A refused special file never blocks; the bound only turns a hang into a
// failure that names the test.
constexpr std::chrono::seconds special_file_bound{10};

// The regular file and a link to it read as text. The FIFO, /dev/zero directly and through a link,
// and a directory are all refused with one message, while a missing path reports the system's
// text.
TEST(RegularFile, OnlyRegularFilesAreReadAndNothingElseBlocks) {
  vantory::testing::set_test_time_limit(special_file_bound);
  TempDir dir;
  const fs::path regular = dir.write("regular", "text");
  fs::create_symlink(regular, dir.path() / "link");
  // A blocking open of a FIFO waits for a writer, so this case hangs unless the file is refused
  // without waiting.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);  // no writer, ever
  // The link's target, a character device, is what gets judged, not the link.
  fs::create_symlink("/dev/zero", dir.path() / "zero");
  fs::create_directory(dir.path() / "folder");

  const struct {
    fs::path path;
    std::optional<std::string> text;  // none: refused with `error`
    std::string error;
  } cases[] = {
      {regular, "text", ""},
      {dir.path() / "link", "text", ""},
      {dir.path() / "fifo", std::nullopt, "the path is not a regular file"},
      {"/dev/zero", std::nullopt, "the path is not a regular file"},
      {dir.path() / "zero", std::nullopt, "the path is not a regular file"},
      {dir.path() / "folder", std::nullopt, "the path is not a regular file"},
      {dir.path() / "missing", std::nullopt, "No such file or directory"},
  };
  for (const auto& c : cases) {
    auto read = read_text_file(c.path, 1024);
    if (c.text) {
      ASSERT_TRUE(read) << c.path << ": " << read.error().message();
      EXPECT_EQ(*read, *c.text);
      EXPECT_TRUE(open_regular_file(c.path));
    } else {
      ASSERT_FALSE(read) << c.path;
      EXPECT_EQ(read.error().message(), c.error) << c.path;
      auto opened = open_regular_file(c.path);
      ASSERT_FALSE(opened) << c.path;
      // open_regular_file must fail with the same error code that read_text_file reports.
      EXPECT_EQ(opened.error(), read.error());
    }
  }
  // A link is refused where the caller says so.
  auto not_followed = open_regular_file(dir.path() / "link", O_NOFOLLOW);
  ASSERT_FALSE(not_followed);
  EXPECT_EQ(not_followed.error(), std::errc::too_many_symbolic_link_levels);
}

TEST(RegularFile, TheOpenFileIsReadBlockingWithItsSizeAtTheOpen) {
  TempDir dir;
  const fs::path path = dir.write("f", "12345");
  auto file = open_regular_file(path);
  ASSERT_TRUE(file);
  // The stat is taken at the open, so st_size is 5 for the five bytes written.
  EXPECT_EQ(file->status.st_size, 5);
  // O_NONBLOCK is cleared, so reads block as they do on a regular file.
  EXPECT_EQ(::fcntl(file->descriptor.get(), F_GETFL) & O_NONBLOCK, 0);
  char buffer[8];
  // read_some returns the count read: 5 into a buffer of 8.
  EXPECT_EQ(read_some(file->descriptor.get(), buffer, sizeof buffer).value(), 5u);
}

TEST(RegularFile, TextIsBoundedAndMustBeUtf8) {
  TempDir dir;
  const struct {
    std::string content;
    std::size_t limit;
    std::optional<FileError> error;
  } cases[] = {
      {"", 0, std::nullopt},
      {"four", 4, std::nullopt},
      {"five!", 4, FileError::too_large},
      {std::string(100000, 'x'), 99999, FileError::too_large},
      {std::string(100000, 'x'), 100000, std::nullopt},
      {"caf\xc3\xa9", 16, std::nullopt},
      {"caf\xe9", 16, FileError::invalid_utf8},
  };
  for (const auto& c : cases) {
    const fs::path path = dir.write("t", c.content);
    auto read = read_text_file(path, c.limit);
    if (c.error) {
      ASSERT_FALSE(read) << c.content.size();
      EXPECT_EQ(read.error(), *c.error);
    } else {
      ASSERT_TRUE(read) << c.content.size() << ": " << read.error().message();
      EXPECT_EQ(*read, c.content);
    }
  }
  // make_error_code turns a FileError into a std::error_code whose category gives this message.
  EXPECT_EQ(make_error_code(FileError::too_large).message(), "the file is larger than this reader takes");
}

}  // namespace
}  // namespace vantory::util
