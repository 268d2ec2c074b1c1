#include "vantory/app/versioned_persistence.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "vantory/util/json/parse.h"
#include "vantory/util/log.h"
#include "vantory/util/process.h"
#include "vantory/util/regular_file.h"

namespace vantory::app::versioned_persistence {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<fs::path> home_dir() {
  if (auto home = non_empty_env("HOME")) return fs::path(*home);
  // The user database, by the real user id.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  if (found->pw_dir == nullptr || *found->pw_dir == '\0') return std::nullopt;
  return fs::path(found->pw_dir);
}

bool is_existing_directory(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool entry_exists(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Creates the application's data directory `dir`, private to the user, with
// its missing ancestors (~/.local, ~/.local/share), which get the mode the
// umask gives any new directory: they are shared by every program.
// Existing ones are left as they are.
Result<void, Error> create_data_directory(const fs::path& dir) {
  fs::path current;
  for (const fs::path& part : dir) {
    current /= part;
    if (is_existing_directory(current)) continue;
    const mode_t mode = current == dir ? 0700 : 0777;
    if (::mkdir(current.c_str(), mode) != 0 && errno != EEXIST) return Err{Error::io_errno(errno)};
  }
  // Something else in the way (a file where a directory belongs).
  if (!is_existing_directory(dir)) return Err{Error::io_errno(ENOTDIR)};
  return ok;
}

// A save's temporary file: "." and the target's name, then ".tmp-", the id
// of the saving process, "-" and six characters of mkostemp. The id tells a
// later start whether the save that left it can still be running.
constexpr std::string_view temporary_marker = ".tmp-";
constexpr std::size_t temporary_random_length = 6;

std::string temporary_prefix(const fs::path& target) {
  return "." + target.filename().string() + std::string(temporary_marker);
}

// The saving process's id when `name` is a temporary file of a save of
// `target`.
std::optional<pid_t> temporary_owner(std::string_view name, const fs::path& target) {
  const std::string prefix = temporary_prefix(target);
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || name.size() - dash - 1 != temporary_random_length) return std::nullopt;
  for (const char c : name.substr(dash + 1)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return util::parse_process_id(name.substr(0, dash));
}

Result<void, Error> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Err{Error::io_errno(errno)};
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ok;
}

// The temporary file: written, flushed and closed, or removed again.
Result<fs::path, Error> write_temporary(const fs::path& target, std::string_view bytes) {
  std::string name = (target.parent_path() / (temporary_prefix(target) + std::to_string(::getpid()) + "-" +
                                              std::string(temporary_random_length, 'X')))
                         .string();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return Err{Error::io_errno(errno)};
  const fs::path temporary(name);
  auto written = write_all(fd, bytes);
  if (written && ::fsync(fd) != 0) written = Err{Error::io_errno(errno)};
  if (::close(fd) != 0 && written) written = Err{Error::io_errno(errno)};
  if (!written) {
    ::unlink(temporary.c_str());
    return std::move(written).take_err();
  }
  return temporary;
}

std::mutex hook_mutex;
std::function<void(const fs::path&)> before_rename_hook;

void run_before_rename_hook(const fs::path& temporary) {
  std::function<void(const fs::path&)> hook;
  {
    std::lock_guard lock(hook_mutex);
    hook = before_rename_hook;
  }
  if (hook) hook(temporary);
}

}  // namespace

std::optional<fs::path> user_data_dir() {
  if (auto xdg = non_empty_env("XDG_DATA_HOME")) {
    fs::path dir(*xdg);
    if (dir.is_absolute()) return dir;
  }
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / ".local" / "share";
}

Result<fs::path, Error> get_file_path(const App& app, std::string_view file_name) {
  auto base = user_data_dir();
  if (!base) return Err{Error::unknown_path()};
  return *base / app.config().identifier / fs::path(file_name);
}

util::json::Value write_envelope(util::json::Value data) {
  util::json::Value out = util::json::Value::object();
  out.add("version", util::json::Value(versions[0]));
  out.add("data", std::move(data));
  return out;
}

Result<util::json::Value, Error> load_from_file(const fs::path& path) {
  const std::string text = TRY(util::read_text_file(path, max_file_bytes).map_error(Error::io));
  return util::json::parse(text).map_error([](util::json::Error e) { return Error::json(e); });
}

fs::path write_target(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  std::error_code ec;
  fs::path target = fs::canonical(path, ec);
  if (ec || ::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return path;
  return target;
}

fs::path backup_path(const fs::path& file, std::size_t n) {
  fs::path backup = file;
  backup += backup_suffix;
  if (n > 0) backup += "." + std::to_string(n);
  return backup;
}

Result<fs::path, Error> keep_backup(const fs::path& file) {
  // The backups up to the first free name move up one; the newest is
  // always ".bak". Only when every name is taken does the oldest go.
  std::size_t free = max_backups - 1;
  for (std::size_t n = 0; n < max_backups; ++n) {
    if (!entry_exists(backup_path(file, n))) {
      free = n;
      break;
    }
  }
  for (std::size_t n = free; n > 0; --n) {
    if (::rename(backup_path(file, n - 1).c_str(), backup_path(file, n).c_str()) != 0) {
      return Err{Error::io_errno(errno)};
    }
  }
  fs::path backup = backup_path(file, 0);
  if (::rename(file.c_str(), backup.c_str()) != 0) return Err{Error::io_errno(errno)};
  return backup;
}

Result<void, Error> save_to_file(const fs::path& path, const util::json::Value& document,
                                 const std::function<bool(const fs::path&)>& reads) {
  const std::string bytes = document.dump();
  const fs::path parent = path.parent_path();
  if (parent.empty()) throw BrokenInvariant("Persistent file path should have a parent directory.");
  TRY(create_data_directory(parent));
  const fs::path target = write_target(path);
  // What is there and does not read is the user's all the same (a later
  // version's file, a damaged one): it is kept, never overwritten. A
  // directory in the way is not taken for one; the rename below refuses it.
  if (entry_exists(target) && !is_existing_directory(target) && !reads(target)) {
    const fs::path backup = TRY(keep_backup(target));
    util::log::warning(target.filename().string() + " did not read; it was kept as " + backup.filename().string() +
                       " before the new settings were saved");
  }
  const fs::path temporary = TRY(write_temporary(target, bytes));
  run_before_rename_hook(temporary);
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return Err{Error::io_errno(error)};
  }
  // The new name reaches the disk with the directory; the file is whole
  // either way, so a failure here is no failure of the save.
  if (const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return ok;
}

void remove_stale_temporaries(const fs::path& path) noexcept {
  try {
    const fs::path target = write_target(path);
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& entry = it->path();
      const auto owner = temporary_owner(entry.filename().native(), target);
      // This process's own may be a save in flight.
      if (!owner || *owner == ::getpid() || util::is_process_running(*owner)) continue;
      struct stat info {};
      if (::lstat(entry.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
      ::unlink(entry.c_str());
    }
  } catch (...) {
    // No memory: they stay until the next start.
  }
}

namespace testing {
void set_before_rename(std::function<void(const fs::path&)> hook) {
  std::lock_guard lock(hook_mutex);
  before_rename_hook = std::move(hook);
}
}  // namespace testing

}  // namespace vantory::app::versioned_persistence
