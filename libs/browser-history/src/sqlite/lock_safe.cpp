#include "sqlite/lock_safe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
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

// Copies `size` bytes at most: the size the source had when it was opened,
// so a file that keeps growing cannot fill the temporary directory. A file
// that shrank meanwhile ends the copy early.
std::error_code copy_contents(int from, int to, std::uint64_t size) {
  // copy_file_range lets the kernel copy (or share extents) without a trip
  // through user space; older kernels and some file systems refuse it.
  std::uint64_t left = size;
  while (left > 0) {
    const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, std::min<std::uint64_t>(left, copy_chunk), 0);
    if (n > 0) {
      left -= static_cast<std::uint64_t>(n);
      continue;
    }
    if (n == 0) return {};
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
    return last_error();
  }
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(left, copy_chunk)));
  while (left > 0) {
    auto read =
        util::read_some(from, buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size())));
    if (!read) return read.error();
    const std::size_t n = *read;
    if (n == 0) return {};
    left -= n;
    for (std::size_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer.data() + done, n - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return last_error();
      }
      done += static_cast<std::size_t>(w);
    }
  }
  return {};
}

enum class CopyOutcome { copied, source_missing };

// Copies one file into the private directory. Only a regular file is
// copied: a FIFO would block the copy, a device would never end. The copy
// gets mode 0600 whatever the source's bits: it lives in a private
// directory and must stay writable for recovery of a journal or log on the
// copy.
Result<CopyOutcome, std::error_code> copy_one_file(const fs::path& from, const fs::path& to) {
  auto opened = util::open_regular_file(from);
  if (!opened) {
    if (opened.error() == std::errc::no_such_file_or_directory) return CopyOutcome::source_missing;
    return Err{opened.error()};
  }
  const util::RegularFile source = std::move(opened).value();
  util::FileDescriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!target.is_open()) return Err{last_error()};
  const auto size = static_cast<std::uint64_t>(source.status.st_size);
  if (auto ec = copy_contents(source.descriptor.get(), target.get(), size)) return Err{ec};
  if (auto ec = target.close()) return Err{ec};
  return CopyOutcome::copied;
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

Result<fs::path, lock_safe::Error> create_private_directory() {
  const fs::path base = temporary_directory();
  // The process id in the name tells a later start whose copy it is.
  const std::string prefix = std::string(LockSafeSqlitePath::directory_prefix) + std::to_string(::getpid()) + "_";
  LiveCopies& live = live_copies();
  std::lock_guard lock(live.mutex);
  if (live.closed) return Err{lock_safe::from_error_code(std::make_error_code(std::errc::operation_canceled))};
  std::error_code ec;
  for (int attempt = 0; attempt < directory_attempts; ++attempt) {
    fs::path dir = base / (prefix + std::to_string(random_name_number()));
    if (::mkdir(dir.c_str(), 0700) == 0) {
      live.directories.insert(dir);
      return dir;
    }
    ec = last_error();
    if (errno != EEXIST) break;
  }
  return Err{lock_safe::from_error_code(ec)};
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

Result<LockSafeSqlitePath, lock_safe::Error> LockSafeSqlitePath::create(const fs::path& source) {
  if (!has_file_name(source)) return Err{lock_safe::MissingFileName{source}};
  const fs::path file_name = source.filename();

  // From here on, the value owns the directory: every early return removes it.
  LockSafeSqlitePath copy(TRY(create_private_directory()) / file_name);
  const fs::path dir = copy.path_.parent_path();

  for (const Companion& c : companions) {
    fs::path from = source;
    from.replace_filename(file_name.native() + std::string(c.suffix));
    if (!c.required) {
      struct stat info {};
      if (::stat(from.c_str(), &info) != 0) continue;
    }
    auto copied = copy_one_file(from, dir / from.filename());
    if (!copied) return Err{lock_safe::from_error_code(copied.error())};
    if (*copied == CopyOutcome::source_missing && c.required) {
      return Err{lock_safe::from_error_code(std::error_code(ENOENT, std::generic_category()))};
    }
  }
  return copy;
}

LockSafeSqlitePath::LockSafeSqlitePath(LockSafeSqlitePath&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

LockSafeSqlitePath& LockSafeSqlitePath::operator=(LockSafeSqlitePath&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

LockSafeSqlitePath::~LockSafeSqlitePath() { remove(); }

void LockSafeSqlitePath::remove() noexcept {
  if (path_.empty()) return;
  const fs::path dir = path_.parent_path();
  path_.clear();
  if (dir.empty()) return;
  {
    LiveCopies& live = live_copies();
    std::lock_guard lock(live.mutex);
    // Already gone with the others when the program quit.
    if (live.directories.erase(dir) == 0) return;
  }
  remove_directory(dir);
}

}  // namespace vantory::browser_history::sqlite

namespace vantory::browser_history {

namespace fs = std::filesystem;

void remove_private_copies() noexcept {
  sqlite::LiveCopies& live = sqlite::live_copies();
  std::lock_guard lock(live.mutex);
  live.closed = true;
  for (const fs::path& dir : live.directories) sqlite::remove_directory(dir);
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
