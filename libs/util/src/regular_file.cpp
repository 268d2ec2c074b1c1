/*
 * Opens a path only if it is a regular file, and reads whole text files under a size cap.
 * open_regular_file opens without blocking, so a FIFO or device path cannot hang the open, checks
 * the type with fstat and then restores blocking reads. read_text_file reads through read_some in
 * 16 KiB chunks and checks UTF-8 last. Failures are errno codes in the generic category or
 * FileError codes in the file category.
 */
#include "vantory/util/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "vantory/util/text.h"

namespace vantory::util {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

class FileErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "file"; }
  std::string message(int value) const override {
    switch (static_cast<FileError>(value)) {
      case FileError::not_regular_file: return "the path is not a regular file";
      case FileError::too_large: return "the file is larger than this reader takes";
      case FileError::invalid_utf8: return "stream did not contain valid UTF-8";
    }
    return "unknown file error";
  }
};

constexpr std::size_t read_chunk = 16 * 1024;

}  // namespace

const std::error_category& file_error_category() noexcept {
  static const FileErrorCategory category;
  return category;
}

std::error_code make_error_code(FileError e) noexcept { return {static_cast<int>(e), file_error_category()}; }

Result<RegularFile, std::error_code> open_regular_file(const std::filesystem::path& path, int extra_flags) {
  RegularFile file{FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | extra_flags)), {}};
  if (!file.descriptor.is_open()) return Err{last_error()};
  if (::fstat(file.descriptor.get(), &file.status) != 0) return Err{last_error()};
  if (!S_ISREG(file.status.st_mode)) return Err{make_error_code(FileError::not_regular_file)};
  // Reads of a regular file block as they always do; a file system that
  // honoured the flag would answer EAGAIN instead.
  const int flags = ::fcntl(file.descriptor.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.descriptor.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return Err{last_error()};
  return file;
}

// Retries reads cut short by a signal (EINTR); a result of 0 means end of file.
Result<std::size_t, std::error_code> read_some(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return Err{last_error()};
  }
}

Result<std::string, std::error_code> read_text_file(const std::filesystem::path& path, std::size_t max_bytes) {
  const RegularFile file = TRY(open_regular_file(path));
  // Rejects early by the stat size; the loop counts again because the file may grow while it is
  // read.
  if (static_cast<std::uintmax_t>(file.status.st_size) > max_bytes) return Err{make_error_code(FileError::too_large)};
  std::string text;
  text.reserve(static_cast<std::size_t>(file.status.st_size));
  std::array<char, read_chunk> chunk{};
  for (;;) {
    const std::size_t n = TRY(read_some(file.descriptor.get(), chunk.data(), chunk.size()));
    if (n == 0) break;
    // text.size() never passes max_bytes, so the subtraction cannot wrap: with 100 allowed and 90
    // held, a 20-byte chunk exceeds the remaining 10 and fails.
    if (n > max_bytes - text.size()) return Err{make_error_code(FileError::too_large)};
    text.append(chunk.data(), n);
  }
  // Validation runs on the whole text, so a sequence split across two chunks is no error.
  if (!is_valid_utf8(text)) return Err{make_error_code(FileError::invalid_utf8)};
  return text;
}

}  // namespace vantory::util
