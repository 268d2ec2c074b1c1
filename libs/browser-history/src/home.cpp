#include "home.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "vantory/util/text.h"

namespace vantory::browser_history {

namespace {

constexpr long fallback_passwd_buffer = 512;

class InvalidUtf8Category : public std::error_category {
 public:
  const char* name() const noexcept override { return "utf8"; }
  std::string message(int) const override { return "stream did not contain valid UTF-8"; }
};

}  // namespace

std::optional<std::filesystem::path> home_directory() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);

  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = fallback_passwd_buffer;
  std::vector<char> buffer(static_cast<std::size_t>(size));
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE) {  // the recommended size was too small for this entry
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || !found || !found->pw_dir) return std::nullopt;
    return std::filesystem::path(found->pw_dir);
  }
}

std::error_code invalid_utf8_error() {
  static const InvalidUtf8Category category;
  return {1, category};
}

Result<std::string, std::error_code> read_text_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Err{std::error_code(errno, std::generic_category())};
  std::string text;
  char chunk[1 << 14];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::error_code ec(errno, std::generic_category());
      ::close(fd);
      return Err{ec};
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!util::is_valid_utf8(text)) return Err{invalid_utf8_error()};
  return text;
}

bool is_permission_denied(const std::error_code& ec) {
  return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted;
}

}  // namespace vantory::browser_history
