/*
 * Converts the filter-rule list to and from the file's JSON. Writing wraps the list in the
 * versioned envelope, and reading unwraps it. Loading and saving go through the
 * versioned-persistence file helpers.
 */
#include "vantory/app/filter_rules/persistence.h"

#include "vantory/app/versioned_persistence.h"

namespace vantory::app::filter_rules::persistence {

namespace vp = versioned_persistence;

namespace file {

Result<util::json::Value, Error> FilterRulesFileSerializable::to_json() const {
  auto value = util::json::to_value(data);
  // A JSON writer error becomes an app Error carrying its text.
  if (!value) return Err{Error::message(value.error().to_string())};
  return vp::write_envelope(std::move(value).value());
}

Result<FilterRulesFileDeserializable, util::json::Error> FilterRulesFileDeserializable::read(
    const util::json::Value& v) {
  return FilterRulesFileDeserializable{TRY(vp::read_envelope<std::vector<FilterRule>>(v))};
}

}  // namespace file

Result<std::vector<FilterRule>, Error> load_filter_rules(const std::filesystem::path& path) {
  // Load errors are passed up; the manager is what turns them into an empty list.
  auto file = TRY(vp::load_from_file_as<file::FilterRulesFileDeserializable>(path));
  return std::move(file.data);
}

Result<void, Error> save_filter_rules(const std::filesystem::path& path, const std::vector<FilterRule>& rules) {
  const auto document = TRY(file::FilterRulesFileSerializable{rules}.to_json());
  return vp::save_to_file_keeping_unreadable<file::FilterRulesFileDeserializable>(path, document);
}

}  // namespace vantory::app::filter_rules::persistence
