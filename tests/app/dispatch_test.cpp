// Which window may call which command, and the refusals of calls that never
// reach a command body.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "driver.h"

namespace vantory::app::testing {
namespace {

const std::vector<std::string> windows{"main", "notices", "preferences", "filter_rules", "discovery_errors"};

// Calls every command in `grants` from every window with no arguments, which is 28 commands times
// 5 windows, or 140 calls through one driver, and checks only how dispatch treats each call. A
// window outside a command's set must get exactly the access refusal. A window inside it may get
// any other answer, including the body's own refusal of missing arguments, but never the refusal
// or "not found".
TEST(CommandDispatch, EachWindowReachesExactlyItsGrantedCommands) {
  // Built from `windows`, so a window added there also gains every command marked `all` here.
  const std::set<std::string> all(windows.begin(), windows.end());
  const std::set<std::string> main{"main"};
  // An empty set refuses the command to every window. The unknown name below is expected to get
  // the access refusal rather than "not found", so access is checked before any lookup of the
  // name.
  const struct {
    std::string command;
    std::set<std::string> allowed;
  } grants[] = {
      {"vantory_discover", main},
      {"vantory_bootstrap_data_source", main},
      {"vantory_clear_discovery_errors", main},
      {"vantory_browser_history_is_installed", main},
      {"vantory_browser_history_get_profiles", main},
      {"vantory_password_manager_select_files", main},
      {"vantory_password_manager_detect", main},
      {"vantory_email_inbox_llm_get_availability", main},
      {"vantory_get_discovery_errors", {"discovery_errors"}},
      {"app_open_url", main},
      {"app_filter_rules_open_window", main},
      {"app_filter_rules_get_limits", {"filter_rules"}},
      {"app_filter_rules_get_filter_rules", {"filter_rules"}},
      {"app_filter_rules_set_filter_rules", {"filter_rules"}},
      {"app_preferences_set_preference_advanced_mode", {"preferences"}},
      {"app_preferences_set_preference_locale", {"preferences"}},
      {"app_preferences_set_preference_minimum_confidence", {"preferences"}},
      {"app_preferences_set_preference_rarely_used_account_max_different_days", {"preferences"}},
      {"app_preferences_set_preference_unused_account_threshold_days", {"preferences"}},
      {"app_preferences_get_preferences", all},
      {"app_window_set_background_color", all},
      {"plugin:dialog|confirm", all},
      {"plugin:dialog|message", main},
      {"plugin:event|listen", all},
      {"plugin:event|unlisten", all},
      // Not granted to anyone: the page reaches the desktop's handler only
      // through app_open_url's confirmation.
      {"plugin:opener|open_url", {}},
      {"app_no_such_command", {}},
  };

  TempDir home;
  Driver driver(home.path());
  // Without "ready" the driver ended at start-up, and stopping here spares 140 failures that would
  // all have the same cause.
  ASSERT_TRUE(driver.ready());
  for (const auto& g : grants) {
    for (const std::string& window : windows) {
      // No arguments: a granted body refuses them or answers; nothing
      // here changes a setting.
      const Value answer = driver.answer(window, g.command);
      // Both texts are built for each command so that the comparison is exact, not a search for a
      // substring.
      const Value refused = answer_line(false, Value("Command " + g.command + " not allowed by ACL"));
      const Value unknown = answer_line(false, Value("Command " + g.command + " not found"));
      if (!g.allowed.contains(window)) {
        EXPECT_EQ(answer, refused) << g.command << " from " << window;
      } else {
        // Both checks are needed: an allowed command that the driver did not know would otherwise
        // pass as reached.
        EXPECT_NE(answer, refused) << g.command << " from " << window;
        EXPECT_NE(answer, unknown) << g.command << " from " << window;
      }
    }
  }
  // Every window may close itself, or refuse to.
  for (const std::string& window : windows) {
    // These two are outside `grants`, and each window must get an ok answer with a null value.
    EXPECT_EQ(driver.answer(window, "plugin:window|refuse-close"), answer_line(true, Value())) << window;
    EXPECT_EQ(driver.answer(window, "plugin:window|destroy"), answer_line(true, Value())) << window;
  }
}

// Every case sends arguments that the command cannot read, and it must answer with one refusal
// line and nothing else. The check at the end shows that no body ran: the preferences still hold
// their defaults and no data directory exists.
TEST(CommandDispatch, UnreadableArgumentsRefuseTheCallBeforeItsBodyRuns) {
  // For example, "app_open_url", "url" and "invalid type: sequence, expected a string" give
  // "invalid args `url` for command `app_open_url`: invalid type: sequence, expected a string".
  const auto refusal = [](std::string_view command, std::string_view key, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
  };
  // The reason itself names the command and the key again, so each of them appears twice in the
  // text.
  const auto missing = [&](std::string_view command, std::string_view key) {
    return refusal(command, key, "command " + std::string(command) + " missing required key " + std::string(key));
  };
  const std::string confidence = "app_preferences_set_preference_minimum_confidence";
  const std::string days = "app_preferences_set_preference_unused_account_threshold_days";
  const std::string rarely = "app_preferences_set_preference_rarely_used_account_max_different_days";
  const std::string advanced = "app_preferences_set_preference_advanced_mode";
  const std::string locale = "app_preferences_set_preference_locale";
  const std::string rules = "app_filter_rules_set_filter_rules";
  const std::string color = "app_window_set_background_color";
  const std::string discover = "vantory_discover";
  const std::string select = "vantory_password_manager_select_files";
  // `args` is JSON text and `text` is the exact refusal expected in the answer's value. Keys match
  // only with their exact case, so "Value" counts as missing. 256 exceeds u8's 255, 65536 exceeds
  // u16's 65535, and 1e2 is refused as the float 100.0 even though it is whole.
  const struct {
    std::string window, command, args, text;
  } cases[] = {
      {"preferences", confidence, "{}", missing(confidence, "value")},
      {"preferences", confidence, R"({"Value":5})", missing(confidence, "value")},
      {"preferences", confidence, R"({"value":256})",
       refusal(confidence, "value", "invalid value: integer `256`, expected u8")},
      {"preferences", confidence, R"({"value":-1})",
       refusal(confidence, "value", "invalid value: integer `-1`, expected u8")},
      {"preferences", confidence, R"({"value":1.0})",
       refusal(confidence, "value", "invalid type: floating point `1.0`, expected u8")},
      {"preferences", confidence, R"({"value":1e2})",
       refusal(confidence, "value", "invalid type: floating point `100.0`, expected u8")},
      {"preferences", confidence, R"({"value":"5"})",
       refusal(confidence, "value", "invalid type: string, expected u8")},
      {"preferences", confidence, R"({"value":null})", refusal(confidence, "value", "invalid type: null, expected u8")},
      {"preferences", days, R"({"value":65536})",
       refusal(days, "value", "invalid value: integer `65536`, expected u16")},
      {"preferences", rarely, R"({"value":256})",
       refusal(rarely, "value", "invalid value: integer `256`, expected u8")},
      {"preferences", advanced, R"({"value":"yes"})",
       refusal(advanced, "value", "invalid type: string, expected a boolean")},
      {"preferences", advanced, R"({"value":1})",
       refusal(advanced, "value", "invalid type: integer `1`, expected a boolean")},
      {"preferences", locale, R"({"value":5})",
       refusal(locale, "value", "invalid type: integer `5`, expected a string")},
      {"preferences", locale, "{}", missing(locale, "value")},
      {"filter_rules", rules, "{}", missing(rules, "filterRules")},
      {"filter_rules", rules, R"({"filterRules":{}})",
       refusal(rules, "filterRules", "invalid type: map, expected a sequence")},
      {"filter_rules", rules,
       R"({"filterRules":[{"predicate":{"type":"operator","condition":{"field":{"data_source":"browser_history","field":"url"},"operator":{"type":"contains","options":{"type":"string","value":"x"}}}},"action":{"type":"ignore","priority":256}}]})",
       refusal(rules, "filterRules", "invalid value: integer `256`, expected u8")},
      {"main", "app_open_url", "{}", missing("app_open_url", "url")},
      {"main", "app_open_url", R"({"url":["https://example.com"]})",
       refusal("app_open_url", "url", "invalid type: sequence, expected a string")},
      {"main", color, "{}", missing(color, "color")},
      {"main", discover, "{}", missing(discover, "bootstrappedDataSources")},
      {"main", discover, R"({"bootstrappedDataSources":[]})", missing(discover, "onProgress")},
      {"main", discover, R"({"bootstrappedDataSources":[],"onProgress":5})",
       refusal(discover, "onProgress", "invalid type: integer `5`, expected struct PageChannel")},
      {"main", discover, R"({"bootstrappedDataSources":[{"source_id":-1}],"onProgress":{"__channel":1}})",
       refusal(discover, "bootstrappedDataSources", "invalid value: integer `-1`, expected usize")},
      {"main", select, R"({"formatFilters":{"CSV":"csv"},"isSingleFile":true})",
       refusal(select, "formatFilters", "invalid type: string, expected a sequence")},
      {"main", select, R"({"formatFilters":{},"isSingleFile":1})",
       refusal(select, "isSingleFile", "invalid type: integer `1`, expected a boolean")},
  };
  TempDir home;
  Driver driver(home.path());
  for (const auto& c : cases) {
    // `call` returns every line up to the answer, so comparing the whole vector also proves that
    // no progress or event line came before the refusal.
    const auto lines = driver.call(c.window, c.command, json(c.args));
    EXPECT_EQ(lines, std::vector<Value>{answer_line(false, Value(c.text))}) << c.command << " " << c.args;
  }
  // Nothing was changed or written.
  EXPECT_EQ(driver.answer("main", "app_preferences_get_preferences"),
            answer_line(true, json(R"({"minimumConfidence":100,"unusedAccountThresholdDays":356,)"
                                   R"("rarelyUsedAccountMaxDifferentDays":3,"locale":"en","advancedMode":false})")));
  // The directory is home/.local/share/app.vantory. Its absence shows that no refused call created
  // or wrote anything there.
  EXPECT_FALSE(std::filesystem::exists(driver.data_dir()));
}

}  // namespace
}  // namespace vantory::app::testing
