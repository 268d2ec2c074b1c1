// The failures of the application layer as the pages see them: one display
// text, and what kind of failure it was.
#pragma once

#include <cerrno>
#include <string>
#include <system_error>

#include "vantory/shell/shell.h"
#include "vantory/util/broken_invariant.h"
#include "vantory/util/io_error.h"
#include "vantory/util/json/error.h"

namespace vantory::app {

struct Error {
  enum class Kind {
    io,       // an operating-system failure (its message and number)
    json,     // a JSON text that did not read, or a value that did not write
    path,     // no user data directory
    shell,    // a window operation the shell could not carry out
    message,  // a failure with a fixed message
  };
  Kind kind;
  std::string text;

  const std::string& to_string() const noexcept { return text; }

  static Error io(const std::error_code& ec) { return {Kind::io, util::io_error_text(ec)}; }
  static Error io_errno(int errno_value) { return {Kind::io, util::io_error_text(errno_value)}; }
  static Error json(const util::json::Error& e) { return {Kind::json, e.to_string()}; }
  static Error unknown_path() { return {Kind::path, "unknown path"}; }
  static Error shell(const shell::ShellError& e) { return {Kind::shell, e.message}; }
  static Error message(std::string text) { return {Kind::message, std::move(text)}; }

  friend bool operator==(const Error&, const Error&) = default;
};

// Not a failure but a state the program promises never to reach; the
// command runner writes its message to standard error and rejects the call.
using util::BrokenInvariant;

}  // namespace vantory::app
