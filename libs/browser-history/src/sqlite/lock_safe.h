// A private copy of a browser database, taken without touching the
// browser's locks: the main file with whichever of its "-journal", "-wal"
// and "-shm" companions exist, copied into a fresh directory of its own
// (mode 0700) under the temporary directory ($TMPDIR; "/tmp" when unset or
// empty). Only regular files are copied, each up to the size it had when it
// was opened. The value owns that directory and removes it with everything
// in it when destroyed; a failed copy removes it before returning; the
// program's quit removes every one still there (private_copies.h).
#pragma once

#include <filesystem>
#include <string_view>

#include "vantory/browser_history/sqlite/error.h"
#include "vantory/util/result.h"

namespace vantory::browser_history::sqlite {

class LockSafeSqlitePath {
 public:
  // Every private directory's name starts with this, followed by the id of
  // the process that made it, "_" and a random signed 64-bit number.
  static constexpr std::string_view directory_prefix = "vantory_browser_history_lock_safe_sqlite_";

  // Copies the database at `source`. Fails with missing_file_name when the
  // path names no file, permission_denied when a copy or the directory is
  // refused, io otherwise (a missing main file included). A companion that
  // is missing or vanishes while copying is left out.
  static Result<LockSafeSqlitePath, lock_safe::Error> create(const std::filesystem::path& source);

  // The copied main file: the private directory joined with the source's
  // file name.
  const std::filesystem::path& path() const noexcept { return path_; }

  LockSafeSqlitePath(LockSafeSqlitePath&& other) noexcept;
  LockSafeSqlitePath& operator=(LockSafeSqlitePath&& other) noexcept;
  LockSafeSqlitePath(const LockSafeSqlitePath&) = delete;
  LockSafeSqlitePath& operator=(const LockSafeSqlitePath&) = delete;
  ~LockSafeSqlitePath();

 private:
  explicit LockSafeSqlitePath(std::filesystem::path path) : path_(std::move(path)) {}
  void remove() noexcept;

  std::filesystem::path path_;  // empty once moved from
};

// The directory private copies go to: $TMPDIR made absolute, or "/tmp".
std::filesystem::path temporary_directory();

}  // namespace vantory::browser_history::sqlite
