/*
 * Assembles the single application configuration handed to the shell: the five window definitions,
 * the content security policy, the per-window command grants, and the icon bytes embedded into the
 * binary at build time. app_config builds it on the first call in a function-local static and
 * returns the same reference afterwards. Grants are expanded so that each command name gets its
 * own entry listing the windows allowed to call it.
 */
#include "vantory/app/config.h"

#include <string>
#include <vector>

// The application's icon: the mascot of the pages, drawn still (data/icon.png).
asm(".section .rodata\n"
    ".global vantory_app_icon_begin\n"
    ".hidden vantory_app_icon_begin\n"
    ".global vantory_app_icon_end\n"
    ".hidden vantory_app_icon_end\n"
    "vantory_app_icon_begin:\n"
    ".incbin \"" VANTORY_APP_ICON_PATH
    "\"\n"
    "vantory_app_icon_end:\n"
    ".previous\n");

// The assembler block above places these labels around the included icon file. Their distance is
// the icon's size in bytes, and they are hidden so they stay local to this binary.
extern "C" const char vantory_app_icon_begin[];
extern "C" const char vantory_app_icon_end[];

namespace vantory::app {

namespace {

using shell::Grant;
using shell::Size;
using shell::WindowConfig;

// The labels of all five windows, used for grants that every window shares. It lists the same
// labels as windows() below.
const std::vector<std::string> all_windows{"main", "notices", "preferences", "filter_rules", "discovery_errors"};

// Only main has create_at_start set; each of the other four names main as its parent.
std::vector<WindowConfig> windows() {
  return {
      {.label = "main",
       .page = "screen/main.html",
       .title = "Vantory",
       .size = {870, 600},
       .min_size = Size{870, 350},
       .create_at_start = true,
       .resizable = true,
       .file_drop = true},
      {.label = "notices",
       .page = "screen/notices.html",
       .title = "Notices",
       .size = {600, 400},
       .resizable = false,
       .file_drop = true,
       .parent = "main"},
      {.label = "preferences",
       .page = "screen/preferences.html",
       .title = "Preferences",
       .size = {600, 400},
       .resizable = false,
       .file_drop = true,
       .parent = "main"},
      // Its page drags rules with the web view's own drag and drop.
      {.label = "filter_rules",
       .page = "screen/filter_rules.html",
       .title = "Filters",
       .size = {600, 400},
       .min_size = Size{510, 415},
       .resizable = true,
       .file_drop = false,
       .parent = "main"},
      {.label = "discovery_errors",
       .page = "screen/discovery_errors.html",
       .title = "Discovery Errors",
       .size = {600, 400},
       .resizable = false,
       .file_drop = true,
       .parent = "main"},
  };
}

// The shell serves pages and images from its own scheme ('self'); the IPC
// and asset endpoints are named so that a shell using them is admitted too.
constexpr std::string_view content_security_policy =
    "default-src 'self' customprotocol: asset:; "
    "connect-src ipc: ipc://localhost; "
    "img-src 'self' asset: asset://localhost blob: data:; "
    "style-src 'unsafe-inline' 'self'; "
    "font-src";

std::vector<Grant> grants() {
  std::vector<Grant> out;
  // Adds one grant per command name, each with its own copy of the window list. A command named in
  // two grant calls gets two entries.
  const auto grant = [&](std::vector<std::string> commands, const std::vector<std::string>& windows) {
    for (auto& c : commands) out.push_back({std::move(c), windows});
  };
  const std::vector<std::string> main{"main"};
  grant({"vantory_discover", "vantory_bootstrap_data_source", "vantory_clear_discovery_errors",
         "vantory_browser_history_is_installed", "vantory_browser_history_get_profiles",
         "vantory_password_manager_select_files", "vantory_password_manager_detect",
         "vantory_email_inbox_llm_get_availability"},
        main);
  grant({"vantory_get_discovery_errors"}, {"discovery_errors"});
  grant({"app_open_url", "app_filter_rules_open_window"}, main);
  grant({"app_filter_rules_get_limits", "app_filter_rules_get_filter_rules", "app_filter_rules_set_filter_rules"},
        {"filter_rules"});
  grant({"app_preferences_set_preference_advanced_mode", "app_preferences_set_preference_locale",
         "app_preferences_set_preference_minimum_confidence",
         "app_preferences_set_preference_rarely_used_account_max_different_days",
         "app_preferences_set_preference_unused_account_threshold_days"},
        {"preferences"});
  // Every window may read the preferences and set its own background colour.
  grant({"app_preferences_get_preferences", "app_window_set_background_color"}, all_windows);
  grant({"plugin:dialog|confirm"}, all_windows);
  grant({"plugin:dialog|message"}, main);
  grant({"plugin:event|listen", "plugin:event|unlisten"}, all_windows);
  grant({"plugin:window|destroy", "plugin:window|refuse-close"}, all_windows);
  return out;
}

}  // namespace

// The language initializes the static exactly once, with thread safety, on the first call. Every
// later call returns the same object, so its strings and vectors live until the program ends.
const shell::AppConfig& app_config() {
  static const shell::AppConfig config{
      .product_name = std::string(product_name),
      .version = std::string(product_version),
      .identifier = std::string(app_identifier),
      .windows = windows(),
      .content_security_policy = std::string(content_security_policy),
      .grants = grants(),
      .icon_png = std::string_view(vantory_app_icon_begin,
                                   static_cast<std::size_t>(vantory_app_icon_end - vantory_app_icon_begin)),
  };
  return config;
}

}  // namespace vantory::app
