#include "sqlite/lock_safe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "vantory/browser_history/private_copies.h"
#include "vantory/util/file_descriptor.h"
#include "vantory/util/io_error.h"
#include "vantory/util/log.h"
#include "vantory/util/process.h"
#include "vantory/util/regular_file.h"
#include "vantory/util/saturating_add.h"

namespace vantory::browser_history::sqlite {

namespace fs = std::filesystem;

namespace {

// A name clash with another directory is possible but very rare; a few
// fresh draws settle it.
constexpr int directory_attempts = 8;
constexpr std::size_t copy_chunk = 1 << 20;

struct Companion {
  std::string_view suffix;
  bool required;
};
// The main file first; then the rollback journal (a hot one is rolled back
// on the copy) and the write-ahead log with its index, where recent changes
// of a running browser still are.
constexpr std::array<Companion, 4> companions{{
    {"", true},
    {"-journal", false},
    {"-wal", false},
    {"-shm", false},
}};

std::error_code last_error() { return {errno, std::generic_category()}; }

std::int64_t random_name_number() {
  thread_local std::mt19937_64 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  return static_cast<std::int64_t>(generator());
}

// Writes all of `data` at `offset`.
std::error_code write_all_at(int to, const char* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t w = ::pwrite(to, data, size, static_cast<off_t>(offset));
    if (w < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    data += w;
    size -= static_cast<std::size_t>(w);
    offset += static_cast<std::uint64_t>(w);
  }
  return {};
}

// Copies the bytes [begin, end) of `from` to the same place in `to` and
// returns where it stopped: `end`, or earlier at the source's end when the
// file shrank meanwhile. copy_file_range lets the kernel copy (or share
// extents) without a trip through user space; older kernels and some file
// systems refuse it, and then `kernel_copy` is cleared for the rest.
// With `skip_zeros`, blocks that read as zeros are not written: they stay
// holes in the copy.
Result<std::uint64_t, std::error_code> copy_range(int from, int to, std::uint64_t begin, std::uint64_t end,
                                                  bool& kernel_copy, bool skip_zeros) {
  std::uint64_t at = begin;
  while (kernel_copy && !skip_zeros && at < end) {
    auto in = static_cast<loff_t>(at);
    auto out = static_cast<loff_t>(at);
    const ssize_t n = ::copy_file_range(from, &in, to, &out, std::min<std::uint64_t>(end - at, copy_chunk), 0);
    if (n > 0) {
      at += static_cast<std::uint64_t>(n);
      continue;
    }
    if (n == 0) return at;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return Err{last_error()};
    kernel_copy = false;
  }
  if (at >= end) return at;
  constexpr std::size_t block = 4096;
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(end - at, copy_chunk)));
  while (at < end) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, buffer.size()));
    const ssize_t n = ::pread(from, buffer.data(), want, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Err{last_error()};
    }
    if (n == 0) return at;
    const auto got = static_cast<std::size_t>(n);
    for (std::size_t done = 0; done < got;) {
      const std::size_t length = std::min(block, got - done);
      const char* first = buffer.data() + done;
      const bool zeros = skip_zeros && std::all_of(first, first + length, [](char c) { return c == 0; });
      if (!zeros) {
        if (auto ec = write_all_at(to, first, length, at + done)) return Err{ec};
      }
      done += length;
    }
    at += got;
  }
  return at;
}

// A run of the source's bytes to copy. `told` is false when the file
// system cannot tell data from holes: the run may then be mostly holes.
struct Extent {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  bool told = false;
};

bool cannot_tell_holes(int error) { return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS; }

// The next run of data at `at` or after it, up to `size`, as SEEK_DATA and
// SEEK_HOLE find it; none when only a hole is left (or the file shrank).
Result<std::optional<Extent>, std::error_code> next_data(int fd, std::uint64_t at, std::uint64_t size) {
  const Extent rest{at, size, false};
  const off_t data = ::lseek(fd, static_cast<off_t>(at), SEEK_DATA);
  if (data < 0) {
    if (errno == ENXIO) return std::optional<Extent>();
    if (cannot_tell_holes(errno)) return std::optional(rest);
    return Err{last_error()};
  }
  if (static_cast<std::uint64_t>(data) >= size) return std::optional<Extent>();
  const off_t hole = ::lseek(fd, data, SEEK_HOLE);
  if (hole < 0) {
    if (errno == ENXIO) return std::optional<Extent>();
    if (cannot_tell_holes(errno)) return std::optional(rest);
    return Err{last_error()};
  }
  // An answer that makes no sense is not taken.
  if (static_cast<std::uint64_t>(data) < at || hole <= data) return std::optional(rest);
  return std::optional(
      Extent{static_cast<std::uint64_t>(data), std::min(static_cast<std::uint64_t>(hole), size), true});
}

// A file to copy, opened before anything is written.
struct OpenedFile {
  fs::path name;  // the file name in the private directory
  util::RegularFile file;
};

// Creates the file of a copy in the private directory. It gets mode 0600
// whatever the source's bits: it lives in a private directory and must
// stay writable for recovery of a journal or log on the copy.
Result<util::FileDescriptor, std::error_code> create_copy_file(const fs::path& to) {
  util::FileDescriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!target.is_open()) return Err{last_error()};
  return target;
}

// Copies one file into the file created for it.
std::error_code copy_one_file(const OpenedFile& source, util::FileDescriptor target) {
  const auto size = static_cast<std::uint64_t>(source.file.status.st_size);
  if (auto ec =
          copy_file_data(source.file.descriptor.get(), target.get(), size, lock_safe::room_taken(source.file.status))) {
    return ec;
  }
  return target.close();
}

// The private directories this process has now. At quit they go at once:
// the threads that own them may never get to it. Never destroyed, so that
// threads still running at the end of the process can use it.
struct LiveCopies {
  std::mutex mutex;
  std::set<fs::path> directories;
  bool closed = false;  // the program is quitting: no new copies
};

LiveCopies& live_copies() {
  static auto* copies = new LiveCopies;
  return *copies;
}

// A new name for one of this process's private directories in `base`. The
// process id in the name tells a later start whose copy it is.
fs::path fresh_private_name(const fs::path& base) {
  return base / (std::string(LockSafeSqlitePath::directory_prefix) + std::to_string(::getpid()) + "_" +
                 std::to_string(random_name_number()));
}

Result<fs::path, lock_safe::Error> create_private_directory() {
  const fs::path base = temporary_directory();
  LiveCopies& live = live_copies();
  std::lock_guard lock(live.mutex);
  if (live.closed) return Err{lock_safe::from_error_code(std::make_error_code(std::errc::operation_canceled))};
  std::error_code ec;
  for (int attempt = 0; attempt < directory_attempts; ++attempt) {
    fs::path dir = fresh_private_name(base);
    if (::mkdir(dir.c_str(), 0700) == 0) {
      live.directories.insert(dir);
      return dir;
    }
    ec = last_error();
    if (errno != EEXIST) break;
  }
  return Err{lock_safe::creation_failed(ec)};
}

void remove_directory(const fs::path& dir) noexcept {
  std::error_code failed;
  fs::remove_all(dir, failed);
  if (!failed) return;
  // The copy lies in a private temporary directory; say so rather than
  // leave it behind without a word.
  try {
    util::log::warning("a private copy of a browser database was not removed: " + util::io_error_text(failed));
  } catch (...) {
    // No memory for the message.
  }
}

// Removes a private directory whose owner may still be writing into it: a
// copy under way, or the database's journal. A file created by its path
// while the directory is emptied would make the directory stay, so it
// first moves to a name no owner knows. The new name is still one of
// this process's copies, for a later start to remove should this fail.
void remove_directory_in_use(const fs::path& dir) noexcept {
  try {
    for (int attempt = 0; attempt < directory_attempts; ++attempt) {
      const fs::path moved = fresh_private_name(dir.parent_path());
      // RENAME_NOREPLACE: another directory of that name stays as it is.
      if (::renameat2(AT_FDCWD, dir.c_str(), AT_FDCWD, moved.c_str(), RENAME_NOREPLACE) == 0) {
        remove_directory(moved);
        return;
      }
      if (errno != EEXIST) break;
    }
  } catch (...) {
    // No memory for the name: remove it where it is.
  }
  remove_directory(dir);
}

// The process id in a private directory's name, when the name is ours:
// the prefix, the id, "_" and a signed decimal number.
std::optional<pid_t> owner_of(std::string_view name) {
  if (!name.starts_with(LockSafeSqlitePath::directory_prefix)) return std::nullopt;
  name.remove_prefix(LockSafeSqlitePath::directory_prefix.size());
  const std::size_t underscore = name.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  std::string_view number = name.substr(underscore + 1);
  if (number.starts_with('-')) number.remove_prefix(1);
  if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return util::parse_process_id(name.substr(0, underscore));
}

// The final file name, or none for an empty path, a root, "." or "..".
bool has_file_name(const fs::path& p) {
  const fs::path name = p.filename();
  return !name.empty() && name != "." && name != "..";
}

}  // namespace

fs::path temporary_directory() {
  const char* value = std::getenv("TMPDIR");
  if (!value || !*value) return "/tmp";
  std::error_code ec;
  fs::path dir = fs::absolute(value, ec);
  return ec ? fs::path(value) : dir;
}

std::error_code copy_file_data(int from, int to, std::uint64_t size, std::uint64_t allocated) {
  // A file system may report a little more data than it allocated.
  constexpr std::uint64_t slack = 1 << 20;
  std::uint64_t trusted = util::saturating_add(allocated, slack);
  bool kernel_copy = true;
  std::uint64_t length = size;
  for (std::uint64_t at = 0; at < size;) {
    auto next = next_data(from, at, size);
    if (!next) return next.error();
    if (!*next) {
      // Only a hole is left, unless the file shrank meanwhile.
      struct stat now {};
      if (::fstat(from, &now) != 0) return last_error();
      length = std::min(length, static_cast<std::uint64_t>(std::max<off_t>(now.st_size, 0)));
      break;
    }
    const Extent extent = **next;
    const std::uint64_t span = extent.end - extent.begin;
    const bool skip_zeros = !extent.told || span > trusted;
    if (!skip_zeros) trusted -= span;
    auto reached = copy_range(from, to, extent.begin, extent.end, kernel_copy, skip_zeros);
    if (!reached) return reached.error();
    if (*reached < extent.end) {
      length = *reached;
      break;
    }
    at = extent.end;
  }
  if (::ftruncate(to, static_cast<off_t>(length)) != 0) return last_error();
  return {};
}

Result<LockSafeSqlitePath, lock_safe::Error> LockSafeSqlitePath::create(const fs::path& source,
                                                                        const std::stop_token& stop) {
  return create(source, lock_safe::room_of, stop);
}

Result<LockSafeSqlitePath, lock_safe::Error> LockSafeSqlitePath::create(const fs::path& source,
                                                                        const lock_safe::RoomOf& room,
                                                                        const std::stop_token& stop) {
  if (!has_file_name(source)) return Err{lock_safe::MissingFileName{source}};
  const fs::path file_name = source.filename();

  // From here on, the value owns the directory: every early return removes it.
  LockSafeSqlitePath copy(TRY(create_private_directory()) / file_name);
  const fs::path dir = copy.path_.parent_path();

  // Every file is opened first, so that the room they take is known before
  // anything is written. Only a regular file is copied: a FIFO would block
  // the copy, a device would never end.
  std::vector<OpenedFile> files;
  for (const Companion& c : companions) {
    fs::path from = source;
    from.replace_filename(file_name.native() + std::string(c.suffix));
    if (!c.required) {
      struct stat info {};
      if (::stat(from.c_str(), &info) != 0) continue;
    }
    auto opened = util::open_regular_file(from);
    if (!opened) {
      if (c.required || opened.error() != std::errc::no_such_file_or_directory) {
        return Err{lock_safe::from_error_code(opened.error())};
      }
      continue;  // gone since the check
    }
    files.push_back({from.filename(), std::move(opened).value()});
  }

  std::uint64_t needed = 0;
  for (const OpenedFile& f : files) needed = util::saturating_add(needed, lock_safe::room_taken(f.file.status));
  // Held by the copy from now on, and so released only once its directory
  // is gone, on a failure too.
  copy.claim_ = TRY(lock_safe::RoomClaim::take(dir, needed, room, stop));

  for (const OpenedFile& f : files) {
    auto target = create_copy_file(dir / f.name);
    if (!target) return Err{lock_safe::creation_failed(target.error())};
    if (auto ec = copy_one_file(f, std::move(target).value())) return Err{copy.claim_.failed(ec, room)};
  }
  copy.claim_.written();
  return copy;
}

LockSafeSqlitePath::LockSafeSqlitePath(LockSafeSqlitePath&& other) noexcept
    : path_(std::move(other.path_)), claim_(std::move(other.claim_)) {
  other.path_.clear();
}

LockSafeSqlitePath& LockSafeSqlitePath::operator=(LockSafeSqlitePath&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
    claim_ = std::move(other.claim_);
  }
  return *this;
}

LockSafeSqlitePath::~LockSafeSqlitePath() { remove(); }

void LockSafeSqlitePath::remove() noexcept {
  if (path_.empty()) return;
  const fs::path dir = path_.parent_path();
  path_.clear();
  if (dir.empty()) return;
  LiveCopies& live = live_copies();
  // Removed under the lock: a quit meanwhile waits for it, rather than end
  // the process with the directory half removed.
  std::lock_guard lock(live.mutex);
  // Already gone with the others when the program quit.
  if (live.directories.erase(dir) == 0) return;
  // The claim goes once the room of the files is free again.
  claim_.release_after([&dir] { remove_directory(dir); });
}

}  // namespace vantory::browser_history::sqlite

namespace vantory::browser_history {

namespace fs = std::filesystem;

void remove_private_copies() noexcept {
  sqlite::LiveCopies& live = sqlite::live_copies();
  std::lock_guard lock(live.mutex);
  live.closed = true;
  // A copy waiting for room would wait for copies that are gone now.
  sqlite::lock_safe::RoomClaim::close_all();
  for (const fs::path& dir : live.directories) sqlite::remove_directory_in_use(dir);
  live.directories.clear();
}

void remove_stale_private_copies() noexcept {
  try {
    const fs::path base = sqlite::temporary_directory();
    std::error_code ec;
    std::vector<fs::path> stale;
    {
      sqlite::LiveCopies& live = sqlite::live_copies();
      std::lock_guard lock(live.mutex);
      for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& dir = it->path();
        const auto owner = sqlite::owner_of(dir.filename().native());
        if (!owner || live.directories.contains(dir)) continue;
        // An id of this process that is not among its own copies was another
        // process's, one that has ended.
        if (*owner != ::getpid() && util::is_process_running(*owner)) continue;
        struct stat info {};
        if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) continue;
        stale.push_back(dir);
      }
    }
    for (const fs::path& dir : stale) sqlite::remove_directory(dir);
    if (!stale.empty()) {
      util::log::info("removed " + std::to_string(stale.size()) +
                      " private copies of browser databases that ended programs left behind");
    }
  } catch (...) {
    // No memory: they stay until the next start.
  }
}

}  // namespace vantory::browser_history
