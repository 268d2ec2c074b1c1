// "filter_rules.json": the versioned envelope around the list of rules, in
// the order in which they were saved.
#pragma once

#include <filesystem>
#include <vector>

#include "vantory/app/error.h"
#include "vantory/app/filter_rules/manager.h"
#include "vantory/util/json/value.h"
#include "vantory/util/result.h"

namespace vantory::app::filter_rules::persistence {

namespace file {

struct FilterRulesFileSerializable {
  const std::vector<FilterRule>& data;
  Result<util::json::Value, Error> to_json() const;
};

struct FilterRulesFileDeserializable {
  std::vector<FilterRule> data;
  static Result<FilterRulesFileDeserializable, util::json::Error> read(const util::json::Value& v);
};

}  // namespace file

// The rules as stored, without limits; any failure of the file or of one
// rule is the error.
Result<std::vector<FilterRule>, Error> load_filter_rules(const std::filesystem::path& path);

Result<void, Error> save_filter_rules(const std::filesystem::path& path, const std::vector<FilterRule>& rules);

}  // namespace vantory::app::filter_rules::persistence
