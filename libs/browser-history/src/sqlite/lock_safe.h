// A private copy of a browser database, taken without touching the
// browser's locks: the main file with whichever of its "-journal", "-wal"
// and "-shm" companions exist, copied into a fresh directory of its own
// (mode 0700) under the temporary directory ($TMPDIR; "/tmp" when unset or
// empty). Only regular files are copied, each up to the size it had when it
// was opened, and only their data: holes stay holes. A copy the temporary
// directory has no room for, beside the copies of this process still being
// written, waits for other copies of this process to go when it would fit
// without them, and is refused before anything is written otherwise
// (room_claim.h); one that finds it full midway fails with the same text.
// The value owns that directory and removes it with everything in it when
// destroyed; a failed copy removes it before returning; the program's quit
// removes every one still there (private_copies.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string_view>
#include <system_error>

#include "sqlite/lock_safe/room_claim.h"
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
  // refused, io otherwise (a missing main file included, a temporary
  // directory without room for the files, and a wait for room that `stop`
  // or the program's quit ended). A companion that is missing or vanishes
  // before it is opened is left out.
  static Result<LockSafeSqlitePath, lock_safe::Error> create(const std::filesystem::path& source,
                                                             const std::stop_token& stop = {});
  // The same, with the room of the private directory's file system told by
  // `room` rather than by the file system.
  static Result<LockSafeSqlitePath, lock_safe::Error> create(const std::filesystem::path& source,
                                                             const lock_safe::RoomOf& room,
                                                             const std::stop_token& stop = {});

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
  // Released after the directory is removed, and counted meanwhile with
  // the room its files held: a copy waiting for room measures it again
  // then.
  lock_safe::RoomClaim claim_;
};

// The directory private copies go to: $TMPDIR made absolute, or "/tmp".
std::filesystem::path temporary_directory();

// Copies the file open as `from` into the empty file open as `to`, `size`
// bytes at most: the size the source had when it was opened, so that a
// file that keeps growing cannot fill the temporary directory (one that
// shrank meanwhile ends the copy early). Only the source's data is
// written: holes stay holes, and the copy is given the source's size at
// the end, so that a file stretched with holes to many gigabytes takes no
// more room than its data. Where the file system cannot tell holes, or
// tells more data than the file has `allocated` (its blocks), as file
// systems without hole tracking do, the bytes are read and blocks of zeros
// are left out.
std::error_code copy_file_data(int from, int to, std::uint64_t size, std::uint64_t allocated);

}  // namespace vantory::browser_history::sqlite
