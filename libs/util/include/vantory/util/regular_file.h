// Reading files that the user or another program controls: a browser's
// databases and profile lists, password-manager exports, the settings
// files. Such a path may name a FIFO that nobody writes, a device that
// never ends (/dev/zero) or a directory. Each is opened without blocking,
// checked on the open descriptor to be a regular file, and refused
// otherwise; what is read is bounded by the size seen at the open or by a
// limit of the caller's.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

#include "vantory/util/file_descriptor.h"
#include "vantory/util/result.h"

namespace vantory::util {

// Failures of reading a file that the operating system does not report;
// they travel as std::error_code beside the system's own.
enum class FileError {
  not_regular_file = 1,  // "the path is not a regular file"
  too_large,             // "the file is larger than this reader takes"
  invalid_utf8,          // "stream did not contain valid UTF-8"
};

const std::error_category& file_error_category() noexcept;
std::error_code make_error_code(FileError e) noexcept;

struct RegularFile {
  FileDescriptor descriptor;
  // As fstat gave it on the open descriptor: the size at the open bounds
  // what a copy takes, the device and inode name the file that was read.
  struct stat status {};
};

// Opens `path` read-only: O_NONBLOCK, so that neither a FIFO without a
// writer nor a device can hold the open; then fstat on the descriptor, so
// that what is checked is what was opened. Anything but a regular file is
// FileError::not_regular_file; the file is then read blocking as usual.
// Symbolic links are followed unless `extra_flags` holds O_NOFOLLOW.
Result<RegularFile, std::error_code> open_regular_file(const std::filesystem::path& path, int extra_flags = 0);

// One read(2), retried when a signal interrupts it; 0 at the end of the file.
Result<std::size_t, std::error_code> read_some(int fd, char* buffer, std::size_t size);

// The whole regular file at `path` as UTF-8 text: FileError::too_large past
// `max_bytes` (also for a file that grows past it while read),
// FileError::invalid_utf8 for other bytes, otherwise the system's error.
Result<std::string, std::error_code> read_text_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace vantory::util

template <>
struct std::is_error_code_enum<vantory::util::FileError> : std::true_type {};
