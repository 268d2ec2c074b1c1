// The room in the temporary directory that private copies of this process
// claim before they write. Profiles are copied side by side, and each
// copy alone may fit where all of them together do not: a copy is refused
// unless the room its file system tells, less what the copies still being
// written will yet take, holds it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>

#include "vantory/browser_history/sqlite/lock_safe/error.h"
#include "vantory/util/result.h"

namespace vantory::browser_history::sqlite::lock_safe {

// What a directory's file system tells of its room: its size and what it
// still has free for this user, in bytes, and the same counted in files.
// A size (or a count of files) of 0 means it gives no such figures (a
// ramfs, a tmpfs mounted with size=0 or nr_inodes=0), and nothing is
// refused on them.
struct Room {
  std::uint64_t size = 0;
  std::uint64_t free = 0;
  std::uint64_t files = 0;
  std::uint64_t files_free = 0;
};

using RoomOf = std::function<Result<Room, std::error_code>(const std::filesystem::path& directory)>;

// The room of a directory's file system, from statvfs.
Result<Room, std::error_code> room_of(const std::filesystem::path& directory);

// What the copy of a file takes: the blocks the source has allocated,
// which leave out its holes.
std::uint64_t room_taken(const struct stat& status);

// The bytes the files directly in `directory` take on its file system; 0
// for one that is gone.
std::uint64_t room_taken_in(const std::filesystem::path& directory);

// The error of creating a file or directory of a copy: a file system with
// no room for another one says so, without figures.
Error creation_failed(const std::error_code& ec);

// The claim of one copy being written into its own directory: what it
// needs, less what its files there already take (the file system counts
// that as taken already). Released when destroyed.
class RoomClaim {
 public:
  // Claims `needed` bytes for a copy into `directory`, told the room by
  // `room`. Fails with io when that room, less what the other claims still
  // hold, is too small, or with the error of `room`.
  static Result<RoomClaim, Error> take(const std::filesystem::path& directory, std::uint64_t needed,
                                       const RoomOf& room);

  // The error of the copy when writing it failed with `ec`. A file system
  // that ran full (ENOSPC, EDQUOT) is told as a refusal is, with the room
  // the copy had there (what `room` now tells free and what its files
  // took) where that room is too small for it; a file system out of files
  // says it has no room for another one; any other, that it ran out of
  // room, without figures it did not give or that would not explain it.
  Error failed(const std::error_code& ec, const RoomOf& room) const;

  RoomClaim(RoomClaim&& other) noexcept;
  RoomClaim& operator=(RoomClaim&& other) noexcept;
  RoomClaim(const RoomClaim&) = delete;
  RoomClaim& operator=(const RoomClaim&) = delete;
  ~RoomClaim();

 private:
  RoomClaim(std::uint64_t id, std::filesystem::path directory, std::uint64_t needed)
      : id_(id), directory_(std::move(directory)), needed_(needed) {}
  void release() noexcept;

  std::uint64_t id_ = 0;  // 0 once moved from
  std::filesystem::path directory_;
  std::uint64_t needed_ = 0;
};

}  // namespace vantory::browser_history::sqlite::lock_safe
