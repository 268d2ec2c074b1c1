// Where the user's browser data lives.
#pragma once

#include <cstddef>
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

// The most a profile list ("Local State", "profiles.ini") may hold: real
// ones are far smaller, and a larger file is no reason to take the memory.
inline constexpr std::size_t max_profile_list_bytes = 64 * 1024 * 1024;

// Reads a profile list as UTF-8 text: a regular file of at most
// max_profile_list_bytes (util::read_text_file). A failure is the I/O error.
Result<std::string, std::error_code> read_profile_list(const std::filesystem::path& path);

bool is_permission_denied(const std::error_code& ec);

}  // namespace vantory::browser_history
