// Where the user's browser data lives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "vantory/util/result.h"

namespace vantory::browser_history {

// $HOME when set and not empty, else the home directory of the real user's
// entry in the account database; none when neither is known. Looked up anew
// on every call.
std::optional<std::filesystem::path> home_directory();

// Reads a whole file as UTF-8 text. A failure is the I/O error; text that is
// not UTF-8 gives invalid_utf8_error().
Result<std::string, std::error_code> read_text_file(const std::filesystem::path& path);
std::error_code invalid_utf8_error();

bool is_permission_denied(const std::error_code& ec);

}  // namespace vantory::browser_history
