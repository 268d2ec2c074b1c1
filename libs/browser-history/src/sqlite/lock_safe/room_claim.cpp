#include "sqlite/lock_safe/room_claim.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "vantory/util/io_error.h"
#include "vantory/util/saturating_add.h"

namespace vantory::browser_history::sqlite::lock_safe {

namespace fs = std::filesystem;

namespace {

std::uint64_t bytes_of(std::uint64_t count, std::uint64_t unit) {
  std::uint64_t bytes = 0;
  if (__builtin_mul_overflow(count, unit, &bytes)) return std::numeric_limits<std::uint64_t>::max();
  return bytes;
}

// The claims of this process's copies. Every copy goes to the one
// temporary directory, so they are counted together. Never destroyed, so
// that threads still running at the end of the process can use it.
struct Claims {
  struct Entry {
    fs::path directory;
    std::uint64_t needed = 0;
  };
  // Held from measuring the room to taking the claim: two copies that
  // checked at once would both find room for themselves alone.
  std::mutex mutex;
  std::map<std::uint64_t, Entry> entries;
  std::uint64_t next_id = 1;
};

Claims& claims() {
  static auto* all = new Claims;
  return *all;
}

bool runs_full(const std::error_code& ec) {
  return ec == std::errc::no_space_on_device || ec == std::error_condition(EDQUOT, std::generic_category());
}

Error no_room(int error, std::uint64_t free, std::uint64_t needed) {
  return Io{util::io_error_text(error) + ": the temporary directory has " + std::to_string(free) +
            " bytes free, the copy of the database needs " + std::to_string(needed)};
}

Error no_file_room(const std::error_code& ec) {
  return Io{util::io_error_text(ec) + ": the temporary directory has no room for another file"};
}

Error ran_out_of_room(const std::error_code& ec, std::uint64_t needed) {
  return Io{util::io_error_text(ec) +
            ": the temporary directory has no room left for the copy of the database, which needs " +
            std::to_string(needed)};
}

}  // namespace

Result<Room, std::error_code> room_of(const fs::path& directory) {
  struct statvfs info {};
  if (::statvfs(directory.c_str(), &info) != 0) return Err{std::error_code(errno, std::generic_category())};
  return Room{bytes_of(info.f_blocks, info.f_frsize), bytes_of(info.f_bavail, info.f_frsize), info.f_files,
              info.f_favail};
}

std::uint64_t room_taken(const struct stat& status) { return static_cast<std::uint64_t>(status.st_blocks) * 512; }

std::uint64_t room_taken_in(const fs::path& directory) {
  std::uint64_t taken = 0;
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat status {};
    if (::lstat(it->path().c_str(), &status) == 0) taken = util::saturating_add(taken, room_taken(status));
  }
  return taken;
}

Error creation_failed(const std::error_code& ec) {
  // A file or directory being created has no data yet: what it lacks is
  // room for one more entry, whatever bytes are free.
  if (runs_full(ec)) return no_file_room(ec);
  return from_error_code(ec);
}

Result<RoomClaim, Error> RoomClaim::take(const fs::path& directory, std::uint64_t needed, const RoomOf& room) {
  Claims& all = claims();
  std::lock_guard lock(all.mutex);
  // Counted before the room is measured: the files of a copy only grow, so
  // what one writes meanwhile is counted twice at worst, never missed.
  std::uint64_t claimed = 0;
  for (const auto& [id, entry] : all.entries) {
    const std::uint64_t taken = room_taken_in(entry.directory);
    if (taken < entry.needed) claimed = util::saturating_add(claimed, entry.needed - taken);
  }
  const Room now = TRY(room(directory).map_error(from_error_code));
  if (now.size != 0) {
    const std::uint64_t free = now.free > claimed ? now.free - claimed : 0;
    if (needed > free) return Err{no_room(ENOSPC, free, needed)};
  }
  const std::uint64_t id = all.next_id++;
  all.entries.emplace(id, Claims::Entry{directory, needed});
  return RoomClaim(id, directory, needed);
}

Error RoomClaim::failed(const std::error_code& ec, const RoomOf& room) const {
  if (!runs_full(ec)) return from_error_code(ec);
  auto now = room(directory_);
  if (now && now->files != 0 && now->files_free == 0) return no_file_room(ec);
  if (now && now->size == 0) return ran_out_of_room(ec, needed_);
  // A room that cannot be told now counts as none free: the file system
  // just said it is full.
  const std::uint64_t had = util::saturating_add(now ? now->free : 0, room_taken_in(directory_));
  // Figures that would have held the copy do not explain the failure (a
  // quota, a tmpfs larger than the memory behind it).
  if (had >= needed_) return ran_out_of_room(ec, needed_);
  return no_room(ec.value(), had, needed_);
}

RoomClaim::RoomClaim(RoomClaim&& other) noexcept
    : id_(std::exchange(other.id_, 0)), directory_(std::move(other.directory_)), needed_(other.needed_) {}

RoomClaim& RoomClaim::operator=(RoomClaim&& other) noexcept {
  if (this != &other) {
    release();
    id_ = std::exchange(other.id_, 0);
    directory_ = std::move(other.directory_);
    needed_ = other.needed_;
  }
  return *this;
}

RoomClaim::~RoomClaim() { release(); }

void RoomClaim::release() noexcept {
  if (id_ == 0) return;
  Claims& all = claims();
  std::lock_guard lock(all.mutex);
  all.entries.erase(std::exchange(id_, 0));
}

}  // namespace vantory::browser_history::sqlite::lock_safe
