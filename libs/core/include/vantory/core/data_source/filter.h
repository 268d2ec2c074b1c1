// The rule language instantiated for the three source kinds: the field a
// condition names, the element it tests, and the compiled rules of a run.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "vantory/core/data_source/browser_history/filter.h"
#include "vantory/core/data_source/email_inbox/filter.h"
#include "vantory/core/data_source/password_manager/filter.h"
#include "vantory/filter/rule/filter_rule.h"
#include "vantory/filter/rule/limits.h"
#include "vantory/filter/rule/rule_set.h"

namespace vantory::core {

// One collected element, borrowed for the length of one filter call.
class DataSourceFilterItem {
 public:
  DataSourceFilterItem(const ::vantory::browser_history::HistoryEntry& e) : item_(&e) {}
  DataSourceFilterItem(const ::vantory::email_inbox::EmailSlice& e) : item_(&e) {}
  DataSourceFilterItem(const ::vantory::password_manager::ExportSlice& e) : item_(&e) {}

  const auto& variant() const { return item_; }

 private:
  std::variant<const ::vantory::browser_history::HistoryEntry*, const ::vantory::email_inbox::EmailSlice*,
               const ::vantory::password_manager::ExportSlice*>
      item_;
};

// A field of one source kind. JSON {"data_source": kind, "field": name}.
// The order (browser history, e-mail, password manager) differs from that of
// DataSource; the names are the same.
struct DataSourceFilterField {
  using Item = DataSourceFilterItem;
  std::variant<data_source::browser_history::FilterField, data_source::email_inbox::FilterField,
               data_source::password_manager::FilterField>
      field;
  friend bool operator==(const DataSourceFilterField&, const DataSourceFilterField&) = default;
};

inline constexpr std::array<std::string_view, 3> filter_source_names{"browser_history", "email_inbox",
                                                                     "password_manager"};

// A field of another kind than the item's gives no value.
std::optional<filter::value::Value> get_value(const DataSourceFilterField& field,
                                              const DataSourceFilterItem& item);

util::json::Written to_json(const DataSourceFilterField& f);
util::Result<DataSourceFilterField, util::json::Error> from_json(const util::json::Value& v,
                                                                 util::json::Tag<DataSourceFilterField>);

using FilterRule = filter::rule::FilterRule<DataSourceFilterField>;

// The rules of one run, shared by every collector; immutable, so any number
// of threads may ask at once.
class FilterPredicate {
 public:
  explicit FilterPredicate(std::vector<FilterRule> rules)
      : rules_(std::make_shared<const std::vector<FilterRule>>(std::move(rules))) {}

  bool ignore_item(const DataSourceFilterItem& item) const {
    return filter::rule::ignore_item(*rules_, item);
  }

 private:
  std::shared_ptr<const std::vector<FilterRule>> rules_;
};

}  // namespace vantory::core
