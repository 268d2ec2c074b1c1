#include "vantory/app/filter_rules/manager.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "vantory/app/filter_rules/persistence.h"
#include "vantory/app/versioned_persistence.h"

namespace vantory::app::filter_rules {

namespace {

bool file_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::vector<FilterRule> FilterRulesManager::get_filter_rules() const {
  auto rules = persistence::load_filter_rules(file_path_);
  if (!rules) return {};
  return filter::rule::apply_limits(std::move(rules).value());
}

Result<void, Error> FilterRulesManager::save_filter_rules(const std::vector<FilterRule>& rules) {
  std::lock_guard lock(save_mutex_);
  // The user's rules are not lost to a file that this version cannot read
  // (damaged, or written by a later version).
  if (file_exists(file_path_) && !persistence::load_filter_rules(file_path_)) {
    std::filesystem::path backup = file_path_;
    backup += backup_suffix;
    if (::rename(file_path_.c_str(), backup.c_str()) != 0) return Err{Error::io_errno(errno)};
  }
  return persistence::save_filter_rules(file_path_, rules);
}

Result<void, Error> setup_filter_rules(App& app) {
  auto path = TRY(versioned_persistence::get_file_path(app, file_name));
  app.manage(std::make_shared<FilterRulesManager>(std::move(path)));
  return ok;
}

}  // namespace vantory::app::filter_rules
