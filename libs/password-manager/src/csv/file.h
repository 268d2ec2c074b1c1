// Plain POSIX file access for the readers: the system's error codes as they
// are, file identity from fstat, and no hidden buffering.
#pragma once

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "csv/csv.h"
#include "vantory/util/file_descriptor.h"
#include "vantory/util/regular_file.h"
#include "vantory/util/result.h"

namespace vantory::password_manager::csv {

using util::FileDescriptor;
using util::read_some;

inline std::error_code last_system_error() { return {errno, std::generic_category()}; }

// Opens an export for reading: a regular file only, so that a FIFO or a
// device behind a ".csv" name can never hold a reader or feed it for ever
// (util::open_regular_file). `extra_flags` adds e.g. O_NOFOLLOW.
inline util::Result<util::RegularFile, std::error_code> open_for_reading(const std::filesystem::path& path,
                                                                         int extra_flags = 0) {
  return util::open_regular_file(path, extra_flags);
}

// get_header on an open file.
util::Result<std::string, std::error_code> read_header(int fd);

}  // namespace vantory::password_manager::csv
