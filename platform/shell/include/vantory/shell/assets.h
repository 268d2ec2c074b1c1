// Files served to the web views over the app scheme: the built pages,
// Brotli-compressed, compiled into the executable.
#pragma once

#include <span>
#include <string_view>

namespace vantory::shell {

struct Asset {
  std::string_view path;    // e.g. "screen/main.html", no leading slash
  std::string_view mime;    // e.g. "text/html; charset=utf-8"
  std::string_view brotli;  // the file's bytes, Brotli-compressed
};

// The asset at `path`, or nullptr.
const Asset* find_asset(std::span<const Asset> assets, std::string_view path);

}  // namespace vantory::shell
