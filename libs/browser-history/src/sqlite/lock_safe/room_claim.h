// The room in the temporary directory that private copies of this process
// claim before they write, and hold while they live. Profiles are copied
// and read side by side, and each copy alone may fit where all of them
// together do not: a copy goes ahead when the room its file system tells,
// less what the copies still being written will yet take, holds it; one
// that would fit once other copies of this process are gone waits for
// them; any other is refused.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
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

// How long a copy waits at most for other copies of this process to go.
// They go once their profiles are read, so the wait ends long before
// this; the bound is for a holder that does not get there.
inline constexpr std::chrono::minutes longest_room_wait{10};

// The claim of one copy in its own directory: what it needs, less what its
// files there already take (the file system counts that as taken already)
// while it is written; once written, the room its files hold; while its
// files are removed, the room they held (see release_after). Taken by the
// thread that makes the copy, which is taken to hold it. Released when
// destroyed.
class RoomClaim {
 public:
  // Claims `needed` bytes for a copy into `directory`, told the room by
  // `room`. When that room, less what the copies still being written will
  // yet take, is too small, the claim waits for the copies of this
  // process it would fit without: those of other threads, none of which
  // waits for room itself, since a thread that waits cannot let go of
  // its own. The wait ends when one of them goes (the room is measured
  // again), when `stop` is requested or the program quits (io,
  // operation canceled), or after `longest_wait`. Fails with io when the
  // claim cannot wait or has waited in vain, or with the error of `room`.
  static Result<RoomClaim, Error> take(const std::filesystem::path& directory, std::uint64_t needed, const RoomOf& room,
                                       const std::stop_token& stop = {},
                                       std::chrono::steady_clock::duration longest_wait = longest_room_wait);

  // The copy is written: it claims no more room than its files hold.
  void written() noexcept;

  // Runs `remove`, which removes the copy's files, and then releases the
  // claim. A file leaves its directory before the file system frees its
  // room (unlinking a large file takes a while), so meanwhile the copy
  // counts as going with the room its files held when `remove` began, for
  // any claim measured in between, whether or not its holder waits; never
  // with more than the file system still tells taken beside the other
  // copies' files.
  void release_after(const std::function<void()>& remove) noexcept;

  // The error of the copy when writing it failed with `ec`. A file system
  // that ran full (ENOSPC, EDQUOT) is told as a refusal is, with the room
  // the copy had there (what `room` now tells free and what its files
  // took) where that room is too small for it; a file system out of files
  // says it has no room for another one; any other, that it ran out of
  // room, without figures it did not give or that would not explain it.
  Error failed(const std::error_code& ec, const RoomOf& room) const;

  // The program quits: claims waiting for room end, and none is taken
  // from now on.
  static void close_all() noexcept;

  RoomClaim() = default;
  RoomClaim(RoomClaim&& other) noexcept;
  RoomClaim& operator=(RoomClaim&& other) noexcept;
  RoomClaim(const RoomClaim&) = delete;
  RoomClaim& operator=(const RoomClaim&) = delete;
  ~RoomClaim();

 private:
  RoomClaim(std::uint64_t id, std::filesystem::path directory, std::uint64_t needed)
      : id_(id), directory_(std::move(directory)), needed_(needed) {}
  void release() noexcept;

  std::uint64_t id_ = 0;  // 0 once moved from, or empty
  std::filesystem::path directory_;
  std::uint64_t needed_ = 0;
};

}  // namespace vantory::browser_history::sqlite::lock_safe
