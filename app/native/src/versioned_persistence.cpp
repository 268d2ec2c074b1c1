#include "vantory/app/versioned_persistence.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "vantory/util/json/parse.h"
#include "vantory/util/text.h"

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

// Creates `dir` and its missing ancestors, each private to the user.
// Existing ones are left as they are.
Result<void, Error> create_private_directories(const fs::path& dir) {
  fs::path current;
  for (const fs::path& part : dir) {
    current /= part;
    if (is_existing_directory(current)) continue;
    if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST) return Err{Error::io_errno(errno)};
  }
  // Something else in the way (a file where a directory belongs).
  if (!is_existing_directory(dir)) return Err{Error::io_errno(ENOTDIR)};
  return ok;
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
  std::string name = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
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
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Err{Error::io_errno(errno)};
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return Err{Error::io_errno(error)};
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!util::is_valid_utf8(text)) return Err{Error::io_text("stream did not contain valid UTF-8")};
  return util::json::parse(text).map_error([](util::json::Error e) { return Error::json(e); });
}

Result<void, Error> save_to_file(const fs::path& path, const util::json::Value& document) {
  const std::string bytes = document.dump();
  const fs::path parent = path.parent_path();
  if (parent.empty()) throw BrokenInvariant("Persistent file path should have a parent directory.");
  TRY(create_private_directories(parent));
  const fs::path temporary = TRY(write_temporary(path, bytes));
  run_before_rename_hook(temporary);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return Err{Error::io_errno(error)};
  }
  // The new name reaches the disk with the directory; the file is whole
  // either way, so a failure here is no failure of the save.
  if (const int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return ok;
}

namespace testing {
void set_before_rename(std::function<void(const fs::path&)> hook) {
  std::lock_guard lock(hook_mutex);
  before_rename_hook = std::move(hook);
}
}  // namespace testing

}  // namespace vantory::app::versioned_persistence
