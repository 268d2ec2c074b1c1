// The preference commands: the whole record, and one setter per field.
#pragma once

#include "vantory/app/commands/invocation.h"

namespace vantory::app::preferences::commands {

using app::commands::CommandResult;
using app::commands::Invocation;

CommandResult get_preferences(Invocation& call);
CommandResult set_minimum_confidence(Invocation& call);
CommandResult set_unused_account_threshold_days(Invocation& call);
CommandResult set_rarely_used_account_max_different_days(Invocation& call);
CommandResult set_advanced_mode(Invocation& call);
// Also switches the native catalogue, the window titles and the menu.
CommandResult set_locale(Invocation& call);

}  // namespace vantory::app::preferences::commands
