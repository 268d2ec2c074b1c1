// The program's diagnostic log: one line per message on standard error,
// for causes that would otherwise be lost (a task that died, a document
// that did not read). It is no user interface and no record of evidence.
//
//   util::log::warning("the registry did not read: " + error.to_string());
//   if (util::log::enabled(util::log::Level::debug)) util::log::debug(...);
//
// The level comes from VANTORY_LOG (off, error, warning, info, debug) and is
// `warning` when that is unset or unknown; the test programs switch it off
// unless VANTORY_LOG is given. Messages never carry a password, the query of
// a stored web address, or an argument of a call from the pages: say what
// failed and why, never the user's data.
#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

namespace vantory::util::log {

// From the quietest to the most talkative; a message is written when its
// level is at or below the threshold. `off` writes nothing.
enum class Level { off, error, warning, info, debug };

// "off", "error", "warning", "info" or "debug", in any ASCII letter case.
std::optional<Level> parse_level(std::string_view text) noexcept;

Level threshold() noexcept;
void set_threshold(Level level) noexcept;
bool enabled(Level level) noexcept;

// Writes "vantory: <level>: <message>" as one line; control characters in
// the message become spaces, so a message can never forge another line.
// Never throws: a line that cannot be written is dropped.
void write(Level level, std::string_view message) noexcept;

// Where lines go: standard error unless a test redirects them (nullptr
// restores standard error).
void set_output(std::FILE* out) noexcept;

inline void error(std::string_view message) noexcept { write(Level::error, message); }
inline void warning(std::string_view message) noexcept { write(Level::warning, message); }
inline void info(std::string_view message) noexcept { write(Level::info, message); }
inline void debug(std::string_view message) noexcept { write(Level::debug, message); }

}  // namespace vantory::util::log
