#include <gtest/gtest.h>

#include "filter_predicate.h"
#include "vantory/core/data_source_filter_field.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core {
namespace {

namespace json = util::json;
namespace pm = ::vantory::password_manager;
namespace ei = ::vantory::email_inbox;
namespace bh = ::vantory::browser_history;
using filter::value::Value;

std::string field_error(std::string_view text) {
  auto r = json::read_text<DataSourceFilterField>(text);
  return r ? "<ok>" : r.error().message();
}

TEST(DataSourceFilterFieldJson, FormsAndErrors) {
  const DataSourceFilterField to{data_source::email_inbox::FilterField::to};
  EXPECT_EQ(json::to_text(to).value(), R"({"data_source":"email_inbox","field":"to"})");
  EXPECT_EQ(json::read_text<DataSourceFilterField>(R"({"field":"to","data_source":"email_inbox","x":1})").value(), to);
  EXPECT_EQ(json::read_text<DataSourceFilterField>(R"(["email_inbox",{"to":null}])").value(), to);
  const struct {
    std::string text, error;
  } cases[] = {
      {R"({"data_source":"browser_history","field":"mailbox_name"})",
       "unknown variant `mailbox_name`, expected `date` or `url`"},
      {R"({"data_source":"password_manager","field":"url"})",
       "unknown variant `url`, expected one of `username`, `email`, `last_used`, `service_name`, `service_url`"},
      {R"({"data_source":"ftp","field":"url"})",
       "unknown variant `ftp`, expected one of `browser_history`, `email_inbox`, `password_manager`"},
      {R"({"field":"url"})", "missing field `data_source`"},
      {R"({"data_source":"browser_history"})", "missing field `field`"},
      {R"(["browser_history"])", "invalid length 1, expected adjacently tagged enum DataSourceFilterField"},
      {R"(5)", "invalid type: integer `5`, expected adjacently tagged enum DataSourceFilterField"},
  };
  for (const auto& c : cases) EXPECT_EQ(field_error(c.text), c.error) << c.text;
}

TEST(DataSourceFilterField, ValuesViewTheItem) {
  pm::ExportSlice row;
  row.email = pm::ExportValue<std::string>{"me@x.org", pm::Origin::inferred};
  row.service.url = url::Url::parse("https://X.org").value();
  const DataSourceFilterItem item(row);
  auto value = [&](data_source::password_manager::FilterField f) { return get_value(DataSourceFilterField{f}, item); };
  EXPECT_EQ(value(data_source::password_manager::FilterField::email), Value("me@x.org"));
  EXPECT_EQ(value(data_source::password_manager::FilterField::service_url), Value("https://x.org/"));
  EXPECT_FALSE(value(data_source::password_manager::FilterField::username));
  EXPECT_FALSE(value(data_source::password_manager::FilterField::service_name));
  EXPECT_FALSE(value(data_source::password_manager::FilterField::last_used));
  // A field of another kind gives nothing.
  EXPECT_FALSE(get_value(DataSourceFilterField{data_source::browser_history::FilterField::url}, item));

  ei::EmailSlice message;
  message.mailbox = "INBOX";
  message.from = {ei::SingleAddress{"a@x.org", "Alice"}, ei::GroupAddress{"g", {ei::SingleAddress{"b@x.org", {}}}}};
  const DataSourceFilterItem mail(message);
  EXPECT_EQ(get_value(DataSourceFilterField{data_source::email_inbox::FilterField::from}, mail),
            Value(Value::List{Value("a@x.org"), Value("b@x.org")}));
  EXPECT_FALSE(get_value(DataSourceFilterField{data_source::email_inbox::FilterField::to}, mail));
  message.to = std::vector<ei::AddressInfo>{};
  EXPECT_EQ(get_value(DataSourceFilterField{data_source::email_inbox::FilterField::to}, mail), Value(Value::List{}));

  const bh::HistoryEntry visit{url::Url::parse("https://a.com/login?x=1#f").value(),
                               util::DateTime::from_unix(10).value()};
  const DataSourceFilterItem seen(visit);
  EXPECT_EQ(get_value(DataSourceFilterField{data_source::browser_history::FilterField::url}, seen),
            Value("https://a.com/login?x=1#f"));
  EXPECT_EQ(get_value(DataSourceFilterField{data_source::browser_history::FilterField::date}, seen),
            Value(util::DateTime::from_unix(10).value()));
}

TEST(FilterPredicate, DecidesPerItemAcrossKinds) {
  const auto rules = json::read_text<std::vector<FilterRule>>(R"([
    {"predicate":{"type":"operator","condition":{"field":{"data_source":"browser_history","field":"url"},
      "operator":{"type":"contains","options":{"type":"string","value":"login"}}}},
     "action":{"type":"ignore","priority":10}},
    {"predicate":{"type":"not","condition":{"type":"operator","condition":{"field":{"data_source":"email_inbox","field":"mailbox_name"},
      "operator":{"type":"equals","options":{"type":"string","value":"INBOX"}}}}},
     "action":{"type":"ignore","priority":5}}
  ])");
  ASSERT_TRUE(rules) << rules.error().to_string();
  const FilterPredicate predicate(*rules);
  const bh::HistoryEntry login{url::Url::parse("https://a.com/login").value(), util::DateTime::from_unix(0).value()};
  const bh::HistoryEntry home{url::Url::parse("https://a.com/").value(), util::DateTime::from_unix(0).value()};
  EXPECT_TRUE(predicate.ignore_item(login));
  // The e-mail rule is undetermined for a visit, and so is its negation.
  EXPECT_FALSE(predicate.ignore_item(home));
  ei::EmailSlice inbox;
  inbox.mailbox = "INBOX";
  ei::EmailSlice archive;
  archive.mailbox = "Archive";
  EXPECT_FALSE(predicate.ignore_item(inbox));
  EXPECT_TRUE(predicate.ignore_item(archive));
  EXPECT_FALSE(FilterPredicate({}).ignore_item(login));
}

}  // namespace
}  // namespace vantory::core
