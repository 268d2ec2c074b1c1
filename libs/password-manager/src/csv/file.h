// Plain POSIX file access for the readers: the system's error codes as they
// are, file identity from fstat, and no hidden buffering.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "csv/csv.h"
#include "vantory/util/result.h"

namespace vantory::password_manager::csv {

inline std::error_code last_system_error() { return {errno, std::generic_category()}; }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const noexcept { return fd_; }

 private:
  void reset() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
};

// Opens for reading. Non-blocking, so that a FIFO or device behind a ".csv"
// name can never hold a reader in open() or read() (regular files ignore
// the flag). `extra_flags` adds e.g. O_NOFOLLOW.
inline util::Result<FileDescriptor, std::error_code> open_for_reading(const std::filesystem::path& path,
                                                                      int extra_flags = 0) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | extra_flags);
  if (fd < 0) return util::Err{last_system_error()};
  return FileDescriptor(fd);
}

// One read(2), retried when a signal interrupts it; 0 at the end of the file.
inline util::Result<std::size_t, std::error_code> read_some(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return util::Err{last_system_error()};
  }
}

inline util::Result<struct stat, std::error_code> stat_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return util::Err{last_system_error()};
  return st;
}

// get_header on an open file.
util::Result<std::string, std::error_code> read_header(int fd);

}  // namespace vantory::password_manager::csv
