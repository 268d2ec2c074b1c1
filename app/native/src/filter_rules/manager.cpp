/*
 * Keeps the path of the filter-rules file, reading the file on every get and writing it on every
 * save; setup_filter_rules registers one manager with the app.
 */
#include "vantory/app/filter_rules/manager.h"

#include "vantory/app/filter_rules/persistence.h"
#include "vantory/app/versioned_persistence.h"

namespace vantory::app::filter_rules {

std::vector<FilterRule> FilterRulesManager::get_filter_rules() const {
  auto rules = persistence::load_filter_rules(file_path_);
  // A file that fails to load gives an empty list rather than an error; loaded rules pass through
  // apply_limits.
  if (!rules) return {};
  return filter::rule::apply_limits(std::move(rules).value());
}

Result<void, Error> FilterRulesManager::save_filter_rules(const std::vector<FilterRule>& rules) {
  // Only saves are serialized; loads take no lock.
  std::lock_guard lock(save_mutex_);
  return persistence::save_filter_rules(file_path_, rules);
}

Result<void, Error> setup_filter_rules(App& app) {
  auto path = TRY(versioned_persistence::get_file_path(app, file_name));
  app.manage(std::make_shared<FilterRulesManager>(std::move(path)));
  return ok;
}

}  // namespace vantory::app::filter_rules
