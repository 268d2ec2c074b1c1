// The commands of the data-source forms: the check before a source takes
// part in a discovery, the browsers and their profiles, the export files,
// and whether the language model can be offered.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "vantory/app/commands/invocation.h"

namespace vantory::app::data_source::commands {

using app::commands::CommandResult;
using app::commands::Invocation;

inline constexpr std::string_view invalid_file_path_text = "Invalid file path selected";

CommandResult bootstrap_data_source(Invocation& call);

CommandResult browser_history_is_installed(Invocation& call);
CommandResult browser_history_get_profiles(Invocation& call);

CommandResult password_manager_select_files(Invocation& call);
CommandResult password_manager_detect(Invocation& call);

CommandResult email_inbox_llm_get_availability(Invocation& call);

// A chosen item as a file-system path: an absolute path as it is; a file
// URL without a host (or with "localhost") as its percent-decoded path;
// none for anything else.
std::optional<std::filesystem::path> chosen_path(std::string_view item);

}  // namespace vantory::app::data_source::commands
