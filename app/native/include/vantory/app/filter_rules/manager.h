// The user's filter rules, kept in "filter_rules.json" and read anew on
// every request: what the filter-rules window saved last is what the next
// discovery applies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <tuple>
#include <vector>

#include "vantory/app/app.h"
#include "vantory/app/error.h"
#include "vantory/core/filter_rule.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/result.h"

namespace vantory::app::filter_rules {

using core::FilterRule;

inline constexpr std::string_view file_name = "filter_rules.json";

// The limits the editor must respect and the reader applies.
struct FilterRuleLimits {
  std::uint64_t max_rules = filter::rule::max_rules;
  std::uint64_t max_depth = filter::rule::max_depth;
  std::uint64_t max_children = filter::rule::max_children;

  static constexpr std::string_view json_name = "FilterRuleLimits";
  static constexpr auto json_fields() {
    using util::json::field;
    return std::tuple{field("maxRules", &FilterRuleLimits::max_rules), field("maxDepth", &FilterRuleLimits::max_depth),
                      field("maxChildren", &FilterRuleLimits::max_children)};
  }
};

class FilterRulesManager {
 public:
  explicit FilterRulesManager(std::filesystem::path file_path) : file_path_(std::move(file_path)) {}

  // The stored rules within the limits: the first 100, less those too deep
  // or too wide. A missing or damaged file (one rule the reader refuses
  // included) reads as no rules; nothing is reported.
  std::vector<FilterRule> get_filter_rules() const;

  // Replaces the stored list whole, as given (no limit applies). Saves run
  // one at a time; a file that exists but does not read is first kept as a
  // backup ("filter_rules.json.bak", earlier backups moving up a name,
  // versioned_persistence::keep_backup), and when that fails the save fails
  // and the file stays as it is.
  Result<void, Error> save_filter_rules(const std::vector<FilterRule>& rules);

  const std::filesystem::path& file_path() const noexcept { return file_path_; }

 private:
  const std::filesystem::path file_path_;
  std::mutex save_mutex_;
};

// Registers the manager with the path of "filter_rules.json" as shared
// state; neither reads nor creates the file. Fails without a data directory.
Result<void, Error> setup_filter_rules(App& app);

}  // namespace vantory::app::filter_rules
