#include "sqlite/lock_safe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "vantory/util/io_error.h"
#include "vantory/util/log.h"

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

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closing a written file can report a late write error.
  std::error_code close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? std::error_code{} : last_error();
  }

 private:
  int fd_;
};

std::error_code copy_contents(int from, int to) {
  // copy_file_range lets the kernel copy (or share extents) without a trip
  // through user space; older kernels and some file systems refuse it.
  for (;;) {
    const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, copy_chunk, 0);
    if (n > 0) continue;
    if (n == 0) return {};
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
    return last_error();
  }
  std::vector<char> buffer(copy_chunk);
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n == 0) return {};
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return last_error();
      }
      done += w;
    }
  }
}

enum class CopyOutcome { copied, source_missing };

// Copies one file into the private directory. The copy gets mode 0600
// whatever the source's bits: it lives in a private directory and must stay
// writable for recovery of a journal or log on the copy.
Result<CopyOutcome, std::error_code> copy_one_file(const fs::path& from, const fs::path& to) {
  FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.get() < 0) {
    if (errno == ENOENT) return CopyOutcome::source_missing;
    return Err{last_error()};
  }
  FileDescriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (target.get() < 0) return Err{last_error()};
  if (auto ec = copy_contents(source.get(), target.get())) return Err{ec};
  if (auto ec = target.close()) return Err{ec};
  return CopyOutcome::copied;
}

Result<fs::path, lock_safe::Error> create_private_directory() {
  const fs::path base = temporary_directory();
  std::error_code ec;
  for (int attempt = 0; attempt < directory_attempts; ++attempt) {
    fs::path dir = base / (std::string(LockSafeSqlitePath::directory_prefix) +
                           std::to_string(random_name_number()));
    if (::mkdir(dir.c_str(), 0700) == 0) return dir;
    ec = last_error();
    if (errno != EEXIST) break;
  }
  return Err{lock_safe::from_error_code(ec)};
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

LockSafeSqlitePath::LockSafeSqlitePath(LockSafeSqlitePath&& other) noexcept
    : path_(std::move(other.path_)) {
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

}  // namespace vantory::browser_history::sqlite
