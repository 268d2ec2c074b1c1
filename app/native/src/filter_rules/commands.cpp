/*
 * Implements the filter-rules window's commands: the fixed limits, reading and saving the rules
 * through the managed FilterRulesManager, and opening the window. Failures reach the page as
 * rejection text.
 */
#include "commands.h"

#include "json.h"
#include "vantory/app/filter_rules/manager.h"
#include "vantory/app/window/view.h"

namespace vantory::app::filter_rules::commands {

using app::commands::reject_text;

// Returns the default-constructed limits and reads neither arguments nor state.
CommandResult get_limits(Invocation&) { return json_of(FilterRuleLimits{}); }

CommandResult get_filter_rules(Invocation& call) {
  const auto manager = TRY(call.state<FilterRulesManager>("manager"));
  return json_of(manager->get_filter_rules());
}

CommandResult set_filter_rules(Invocation& call) {
  const auto manager = TRY(call.state<FilterRulesManager>("manager"));
  const auto rules = TRY(call.arg<std::vector<FilterRule>>("filterRules"));
  if (auto saved = manager->save_filter_rules(rules); !saved) return Err{reject_text(saved.error())};
  // A null result signals success to the page.
  return nullptr;
}

CommandResult open_window(Invocation& call) {
  if (auto opened = window::open_window(window::WindowView::filter_rules, call.app()); !opened) {
    return Err{reject_text(opened.error())};
  }
  return nullptr;
}

}  // namespace vantory::app::filter_rules::commands
