/*
 * Filters log messages by level and writes each as one line to standard error or to a file given
 * to set_output. The threshold is read from VANTORY_LOG on first use, falls back to warning, and
 * can be replaced at run time through an atomic. write formats outside the lock, then writes and
 * flushes under output_mutex, which set_output also takes.
 */
#include "vantory/util/log.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "vantory/util/text.h"

namespace vantory::util::log {

namespace {

// parse_level and write convert between index and Level by cast, so this order must follow Level's
// numbering.
constexpr std::array<std::string_view, 5> level_names{"off", "error", "warning", "info", "debug"};
constexpr Level default_threshold = Level::warning;

Level threshold_from_environment() noexcept {
  const char* given = std::getenv("VANTORY_LOG");
  if (!given) return default_threshold;
  // Names match without regard to ASCII case, so "Debug" gives debug; an unknown value gives
  // warning.
  return parse_level(given).value_or(default_threshold);
}

std::atomic<Level>& current_threshold() noexcept {
  static std::atomic<Level> level{threshold_from_environment()};
  return level;
}

// Lines from many threads never interleave.
std::mutex output_mutex;
std::FILE* output = nullptr;  // guarded by output_mutex; nullptr: standard error

}  // namespace

std::optional<Level> parse_level(std::string_view text) noexcept {
  for (std::size_t i = 0; i < level_names.size(); ++i) {
    if (iequals_ascii(text, level_names[i])) return static_cast<Level>(i);
  }
  return std::nullopt;
}

Level threshold() noexcept { return current_threshold().load(std::memory_order_relaxed); }

void set_threshold(Level level) noexcept { current_threshold().store(level, std::memory_order_relaxed); }

bool enabled(Level level) noexcept { return level != Level::off && level <= threshold(); }

void write(Level level, std::string_view message) noexcept try {
  if (!enabled(level)) return;
  std::string line = "vantory: ";
  line += level_names[static_cast<std::size_t>(level)];
  line += ": ";
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes become spaces, so one message cannot split into two lines; bytes from 0x80
    // pass, which keeps UTF-8 intact.
    line += byte < 0x20 || byte == 0x7f ? ' ' : c;
  }
  line += '\n';
  std::lock_guard lock(output_mutex);
  std::FILE* out = output ? output : stderr;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
} catch (...) {
  // Out of memory for the line: the log is no reason to fail.
}

void set_output(std::FILE* out) noexcept {
  std::lock_guard lock(output_mutex);
  output = out;
}

}  // namespace vantory::util::log
