#include "sqlite/lock_safe/room_claim.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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
    std::thread::id holder;  // the thread that made the copy
    bool writing = true;
    bool going = false;      // its files are being removed
    std::uint64_t held = 0;  // while going: what its files held when that began
  };
  // Held from measuring the room to taking the claim: two copies that
  // checked at once would both find room for themselves alone.
  std::mutex mutex;
  // Told of every release, new waiter and the quit: a waiting claim then
  // measures again.
  std::condition_variable_any changed;
  std::uint64_t changes = 0;
  std::map<std::uint64_t, Entry> entries;
  std::set<std::thread::id> waiting;  // threads whose claims wait for room
  std::uint64_t next_id = 1;
  bool closed = false;
};

Claims& claims() {
  static auto* all = new Claims;
  return *all;
}

// Tells every waiting claim that the room or what it may wait for changed.
// Called with the lock held.
void tell_waiters(Claims& all) {
  ++all.changes;
  all.changed.notify_all();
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

// Marks the thread of a claim as waiting for room, until the claim is
// taken or refused. Used with the lock held.
class WaitingThread {
 public:
  WaitingThread(Claims& all, std::thread::id thread) : all_(all), thread_(thread) {}
  WaitingThread(const WaitingThread&) = delete;
  WaitingThread& operator=(const WaitingThread&) = delete;
  ~WaitingThread() {
    if (marked_) all_.waiting.erase(thread_);
  }

  void mark() {
    if (marked_) return;
    all_.waiting.insert(thread_);
    marked_ = true;
    // Claims waiting for this thread's copies wait in vain from now on.
    tell_waiters(all_);
  }

 private:
  Claims& all_;
  std::thread::id thread_;
  bool marked_ = false;
};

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

Result<RoomClaim, Error> RoomClaim::take(const fs::path& directory, std::uint64_t needed, const RoomOf& room,
                                         const std::stop_token& stop,
                                         std::chrono::steady_clock::duration longest_wait) {
  Claims& all = claims();
  const std::thread::id me = std::this_thread::get_id();
  const auto deadline = std::chrono::steady_clock::now() + longest_wait;
  std::unique_lock lock(all.mutex);
  WaitingThread waiting(all, me);
  for (;;) {
    if (all.closed || stop.stop_requested()) {
      return Err{from_error_code(std::make_error_code(std::errc::operation_canceled))};
    }
    // The copies this claim may wait for: this thread's own copies cannot go
    // while it waits, nor can those of a thread that waits itself.
    const auto goes = [&](const Claims::Entry& entry) {
      return entry.holder != me && !all.waiting.contains(entry.holder);
    };
    // Counted before the room is measured: the files of a copy only grow, so
    // what one writes meanwhile is counted twice at worst, never missed.
    std::uint64_t claimed = 0;
    std::uint64_t listed = 0;  // what the files of the copies not being removed take
    // What the copies this claim may wait for give back when they go: the
    // room they have yet to take and their files.
    std::uint64_t given_back = 0;
    std::uint64_t going = 0;  // what the copies being removed held
    for (const auto& [id, entry] : all.entries) {
      if (entry.going) {
        going = util::saturating_add(going, entry.held);
        continue;
      }
      const std::uint64_t taken = room_taken_in(entry.directory);
      listed = util::saturating_add(listed, taken);
      const std::uint64_t to_take = entry.writing && taken < entry.needed ? entry.needed - taken : 0;
      claimed = util::saturating_add(claimed, to_take);
      if (goes(entry)) given_back = util::saturating_add(given_back, to_take);
    }
    const Room now = TRY(room(directory).map_error(from_error_code));
    const std::uint64_t free = now.free > claimed ? now.free - claimed : 0;
    if (now.size == 0 || needed <= free) {
      const std::uint64_t id = all.next_id++;
      all.entries.emplace(id, Claims::Entry{directory, needed, me});
      return RoomClaim(id, directory, needed);
    }
    // Their files are listed again once the room is measured: what they
    // wrote meanwhile is taken in it, and given back with them.
    for (const auto& [id, entry] : all.entries) {
      if (!entry.going && goes(entry)) given_back = util::saturating_add(given_back, room_taken_in(entry.directory));
    }
    // The files of a copy being removed leave its directory before the file
    // system frees their room, and the room comes free while they go: that
    // copy gives back what it held, but no more than is still taken beside
    // the files of the others.
    const std::uint64_t used = now.size > now.free ? now.size - now.free : 0;
    given_back = util::saturating_add(given_back, std::min(going, used > listed ? used - listed : 0));
    if (needed > util::saturating_add(free, given_back) || std::chrono::steady_clock::now() >= deadline) {
      return Err{no_room(ENOSPC, free, needed)};
    }
    waiting.mark();
    const std::uint64_t seen = all.changes;
    all.changed.wait_until(lock, stop, deadline, [&] { return all.changes != seen; });
  }
}

void RoomClaim::written() noexcept {
  if (id_ == 0) return;
  Claims& all = claims();
  std::lock_guard lock(all.mutex);
  const auto entry = all.entries.find(id_);
  if (entry == all.entries.end()) return;
  entry->second.writing = false;
  // A copy with holes, or of a file that shrank, leaves room it claimed.
  tell_waiters(all);
}

void RoomClaim::release_after(const std::function<void()>& remove) noexcept {
  if (id_ != 0) {
    Claims& all = claims();
    std::lock_guard lock(all.mutex);
    const auto entry = all.entries.find(id_);
    if (entry != all.entries.end()) {
      try {
        // Listed before anything is removed.
        entry->second.held = room_taken_in(directory_);
        entry->second.going = true;
      } catch (...) {
        // No memory to list the files: the copy counts as it did.
      }
    }
  }
  remove();
  release();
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

void RoomClaim::close_all() noexcept {
  Claims& all = claims();
  std::lock_guard lock(all.mutex);
  all.closed = true;
  tell_waiters(all);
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
  tell_waiters(all);
}

}  // namespace vantory::browser_history::sqlite::lock_safe
