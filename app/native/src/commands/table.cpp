// The command table: one entry per command the pages may call. Which window
// may call which is the application configuration's business; a name not
// listed here is answered "not found" by the shell.
#include <array>

#include "data_source/commands.h"
#include "discovery/commands.h"
#include "filter_rules/commands.h"
#include "open/commands.h"
#include "preferences/commands.h"
#include "vantory/app/commands/dispatch.h"
#include "window/commands.h"

namespace vantory::app::commands {

namespace {

namespace ds = data_source::commands;
namespace dc = discovery::commands;
namespace fr = filter_rules::commands;
namespace pr = preferences::commands;

// Each entry pairs the name a page sends with the function run for it. find_command scans this
// array from front to back comparing whole names, so with a duplicate name only the first entry
// would ever run. The array has static storage, so the pointer the dispatcher carries into its
// spawned task stays valid for the whole program. The plugin: names granted in the configuration
// are not in this table.
constexpr std::array commands{
    Command{"vantory_discover", dc::discover},
    Command{"vantory_bootstrap_data_source", ds::bootstrap_data_source},
    Command{"vantory_get_discovery_errors", dc::get_discovery_errors},
    Command{"vantory_clear_discovery_errors", dc::clear_discovery_errors},
    Command{"vantory_browser_history_is_installed", ds::browser_history_is_installed},
    Command{"vantory_browser_history_get_profiles", ds::browser_history_get_profiles},
    Command{"vantory_password_manager_select_files", ds::password_manager_select_files},
    Command{"vantory_password_manager_detect", ds::password_manager_detect},
    Command{"vantory_email_inbox_llm_get_availability", ds::email_inbox_llm_get_availability},
    Command{"app_filter_rules_get_limits", fr::get_limits},
    Command{"app_filter_rules_get_filter_rules", fr::get_filter_rules},
    Command{"app_filter_rules_set_filter_rules", fr::set_filter_rules},
    Command{"app_filter_rules_open_window", fr::open_window},
    Command{"app_preferences_get_preferences", pr::get_preferences},
    Command{"app_preferences_set_preference_advanced_mode", pr::set_advanced_mode},
    Command{"app_preferences_set_preference_locale", pr::set_locale},
    Command{"app_preferences_set_preference_minimum_confidence", pr::set_minimum_confidence},
    Command{"app_preferences_set_preference_rarely_used_account_max_different_days",
            pr::set_rarely_used_account_max_different_days},
    Command{"app_preferences_set_preference_unused_account_threshold_days", pr::set_unused_account_threshold_days},
    Command{"app_open_url", open::commands::open_url},
    Command{"app_window_set_background_color", window::commands::set_background_color},
};

}  // namespace

// Returns a view over the static array without copying it; the dispatcher calls this on every
// lookup.
std::span<const Command> command_table() { return commands; }

}  // namespace vantory::app::commands
