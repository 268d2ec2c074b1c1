// What may stand where a reader expects a regular file: the table of kinds
// that the tests of every reader of the user's files go through.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace vantory::testing {

enum class FileKind {
  regular,
  symlink_to_regular,  // read through the link
  fifo,                // without a writer: an open that waits would wait for ever
  dev_zero,            // a link to /dev/zero: a read that takes all would never end
  directory,
};

inline constexpr std::array<FileKind, 5> file_kinds{FileKind::regular, FileKind::symlink_to_regular, FileKind::fifo,
                                                    FileKind::dev_zero, FileKind::directory};

inline std::string_view name_of(FileKind kind) {
  switch (kind) {
    case FileKind::regular: return "regular file";
    case FileKind::symlink_to_regular: return "link to a regular file";
    case FileKind::fifo: return "FIFO";
    case FileKind::dev_zero: return "link to /dev/zero";
    case FileKind::directory: return "directory";
  }
  return "?";
}

// Whether a reader reads this kind (the others it refuses).
inline bool is_read(FileKind kind) { return kind == FileKind::regular || kind == FileKind::symlink_to_regular; }

// The refusal's text, for every reader.
inline constexpr std::string_view not_regular_text = "the path is not a regular file";

// Puts an entry of `kind` at `path`, whose folder exists; `write_regular`
// writes the regular file where one belongs (at `path`, or at the link's
// target beside it, "<name>.target").
inline void place(FileKind kind, const std::filesystem::path& path,
                  const std::function<void(const std::filesystem::path&)>& write_regular) {
  namespace fs = std::filesystem;
  switch (kind) {
    case FileKind::regular: write_regular(path); return;
    case FileKind::symlink_to_regular: {
      fs::path target = path;
      target += ".target";
      write_regular(target);
      fs::create_symlink(target.filename(), path);
      return;
    }
    case FileKind::fifo:
      if (::mkfifo(path.c_str(), 0600) != 0) throw std::system_error(errno, std::generic_category(), path.string());
      return;
    case FileKind::dev_zero: fs::create_symlink("/dev/zero", path); return;
    case FileKind::directory: fs::create_directory(path); return;
  }
}

}  // namespace vantory::testing
