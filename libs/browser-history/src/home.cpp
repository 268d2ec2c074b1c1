/*
 * Finds the user's home directory, first from $HOME and then from the password database, reads a
 * size-bounded profile list, and tells permission errors apart from other I/O errors.
 */
#include "home.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "vantory/util/regular_file.h"

namespace vantory::browser_history {

namespace {

constexpr long fallback_passwd_buffer = 512;

}  // namespace

std::optional<std::filesystem::path> home_directory() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);

  // sysconf can fail or report no limit (-1); 512 bytes then starts the buffer, and the loop below
  // grows it when needed.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = fallback_passwd_buffer;
  std::vector<char> buffer(static_cast<std::size_t>(size));
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE) {  // the recommended size was too small for this entry
      // Doubling, e.g. 512 to 1024 to 2048, retries until the entry fits.
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // A missing entry for the uid, any other error, or an entry without a directory all give none.
    if (rc != 0 || !found || !found->pw_dir) return std::nullopt;
    return std::filesystem::path(found->pw_dir);
  }
}

Result<std::string, std::error_code> read_profile_list(const std::filesystem::path& path) {
  return util::read_text_file(path, max_profile_list_bytes);
}

bool is_permission_denied(const std::error_code& ec) {
  return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted;
}

}  // namespace vantory::browser_history
