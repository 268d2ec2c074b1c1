/*
 * Checks how data sources, bootstrapped sources, slice metadata and progress events read from and
 * write to JSON. Readers accept several equivalent shapes: keys in any order, unknown keys, a tag
 * written as an object, and arrays in place of objects. Writers always emit one canonical object
 * form. Refusals are checked by their exact message texts. Writing a path that is not UTF-8 must
 * come back as an error value, not an exception. Most tests parse text into a json::Value first
 * and then read it; the BootstrappedDataSource cases also read straight from text.
 */
#include <gtest/gtest.h>

#include "vantory/core/account_slice.h"
#include "vantory/core/data_source.h"
#include "vantory/core/progress.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core {
namespace {

namespace json = util::json;

// Folds both stages into one string so a case can compare a single text. A parse failure is
// prefixed with "parse: ", so it cannot be mistaken for a reader message. Success gives "<ok>".
std::string read_data_source_error(std::string_view text, json::ParseOptions options = {}) {
  auto v = json::parse(text, options);
  if (!v) return "parse: " + v.error().message();
  auto r = read_data_source(*v);
  return r ? "<ok>" : r.error().message();
}

// One Firefox profile with a null name; it is shared by the canonical text and every alternative
// form below.
const std::string browser_config =
    R"({"browser_profiles":[{"browser":"firefox","profile":{"name":null,"id":"abc.default","is_default":true}}]})";

// Every form must read to the value of the canonical text: keys reordered, an unknown "extra" key,
// the tag as an object holding null, the whole source as a [tag, config] array, and the config and
// profile as nested arrays with the name left out.
TEST(DataSourceJson, ReadsEveryFormToTheSameValue) {
  const std::string canonical = R"({"type":"browser_history","config":)" + browser_config + "}";
  const DataSource expected = read_data_source(json::parse(canonical).value()).value();
  const std::string forms[] = {
      R"({"config":)" + browser_config + R"(,"type":"browser_history"})",
      R"({"type":"browser_history","config":)" + browser_config + R"(,"extra":1})",
      R"({"type":{"browser_history":null},"config":)" + browser_config + "}",
      R"(["browser_history",)" + browser_config + "]",
      R"({"type":"browser_history","config":[[["firefox",{"id":"abc.default","is_default":true}]]]})",
      R"({"type":"browser_history","config":{"browser_profiles":[{"profile":["x","abc.default",true],"browser":"firefox"}]}})",
  };
  for (const auto& text : forms) {
    auto r = read_data_source(json::parse(text).value());
    ASSERT_TRUE(r) << text << ": " << r.error().to_string();
    // The form whose profile array carries the name "x" reads to a different profile than the
    // canonical null name. It only has to be accepted, not match.
    if (text.find("\"x\"") == std::string::npos) {
      EXPECT_EQ(*r, expected) << text;
    }
  }
  // Written back, the value comes out as the canonical text: "type" before "config", every struct
  // as an object, and the missing name as null.
  EXPECT_EQ(write_data_source(expected).value().dump(), canonical);
}

// Each refusal must carry the reader's own message. Array forms report their length against what
// they need: two elements for the source, one for the browser config and three for the e-mail
// config. Enum tags list every allowed variant.
TEST(DataSourceJson, RefusesWithTheReadersTexts) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {R"({"type":"email_inbox"})", "missing field `config`"},
      {R"({})", "missing field `type`"},
      {R"({"config":{}})", "missing field `type`"},
      {R"({"type":"ftp","config":{}})",
       "unknown variant `ftp`, expected one of `email_inbox`, `password_manager`, `browser_history`"},
      {R"(["browser_history"])", "invalid length 1, expected adjacently tagged enum DataSource"},
      {R"([])", "invalid length 0, expected adjacently tagged enum DataSource"},
      {R"([1,{}])", "invalid type: integer `1`, expected variant identifier"},
      {R"("browser_history")", "invalid type: string, expected adjacently tagged enum DataSource"},
      {R"({"type":"browser_history","config":5})", "invalid type: integer `5`, expected struct Config"},
      {R"({"type":"browser_history","config":[]})", "invalid length 0, expected struct Config with 1 element"},
      {R"({"type":"browser_history","config":{"browser_profiles":[],"browser_profiles":[]}})",
       "duplicate field `browser_profiles`"},
      {R"({"type":"browser_history","config":{"browser_profiles":[{"browser":"safari","profile":{"id":"a","is_default":true}}]}})",
       "unknown variant `safari`, expected one of `chrome`, `chromium`, `edge`, `firefox`"},
      {R"({"type":"browser_history","config":{"browser_profiles":[{"browser":"chrome","profile":{"id":"a"}}]}})",
       "missing field `is_default`"},
      {R"({"type":"password_manager","config":{"export_file":{"type":"apple_passwords","details":{"path":"/e.csv"}}}})",
       "missing field `delete_afterwards`"},
      {R"({"type":"email_inbox","config":{"imap_config":["h",1,"u","p","plain"],"include_trash":false}})",
       "missing field `use_llm`"},
      {R"({"type":"email_inbox","config":[["h",1,"u","p","plain"],false]})",
       "invalid length 2, expected struct Config with 3 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_data_source_error(c.text), c.error) << c.text;
}

// source_id must accept the whole unsigned 64-bit range. 18446744073709551615 is 2^64 − 1, the
// largest uint64 value.
TEST(BootstrappedDataSourceJson, SourceIdSpansTheUnsignedRange) {
  const std::string d = R"({"type":"browser_history","config":{"browser_profiles":[]}})";
  auto r = json::read_text<BootstrappedDataSource>(R"({"source_id":18446744073709551615,"data_source":)" + d + "}");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->source_id, 18446744073709551615ull);
  // The writer puts data_source before source_id, whatever order the input had.
  EXPECT_EQ(json::to_text(*r).value(), R"({"data_source":)" + d + R"(,"source_id":18446744073709551615})");

  struct Case {
    std::string text;
    std::string error;
  };
  // Negative and floating point ids are refused as usize, each with its own wording. A missing
  // field names that field. A wrong shape names the expected struct or enum.
  const Case cases[] = {
      {R"({"data_source":)" + d + R"(,"source_id":-1})", "invalid value: integer `-1`, expected usize"},
      {R"({"data_source":)" + d + R"(,"source_id":1.0})", "invalid type: floating point `1.0`, expected usize"},
      {R"({})", "missing field `data_source`"},
      {R"({"data_source":)" + d + "}", "missing field `source_id`"},
      {R"({"data_source":5,"source_id":1})", "invalid type: integer `5`, expected adjacently tagged enum DataSource"},
      {"[" + d + "]", "invalid length 1, expected struct BootstrappedDataSource with 2 elements"},
      {"5", "invalid type: integer `5`, expected struct BootstrappedDataSource"},
  };
  for (const auto& c : cases) {
    auto e = json::read_text<BootstrappedDataSource>(c.text);
    ASSERT_FALSE(e) << c.text;
    EXPECT_EQ(e.error().message(), c.error) << c.text;
  }
  // The two-element array form [data_source, source_id] is accepted.
  EXPECT_TRUE(json::read_text<BootstrappedDataSource>("[" + d + ",7]"));
}

// An array with one element too many is refused as a length error. The wording depends on where
// the array sits. In the config-first record the tag is not yet known when the config array is
// met, so the config is held back and checked against the single element it expects.
TEST(DataSourceJson, AnExtraArrayElementIsALengthErrorAsEachRecordSays) {
  const std::string d = R"({"type":"browser_history","config":{"browser_profiles":[]}})";
  const struct {
    std::string text;
    std::string error;
  } bootstrapped[] = {
      // The source and the accepted source: their length, whatever the source of the JSON.
      {"[" + d + ",7,8]", "invalid length 3, expected fewer elements in array"},
      {R"({"source_id":1,"data_source":["browser_history",{"browser_profiles":[]},1]})",
       "invalid length 3, expected fewer elements in array"},
      // The browser configuration: the parsed value's length; held back behind
      // its tag, the one element it expected.
      {R"({"source_id":1,"data_source":{"type":"browser_history","config":[[],1]}})",
       "invalid length 2, expected fewer elements in array"},
      {R"({"source_id":1,"data_source":{"config":[[],1],"type":"browser_history"}})",
       "invalid length 2, expected 1 element in sequence"},
  };
  // Each case is parsed with the last-wins duplicate-key policy, then read from the resulting
  // value, as a command argument would be.
  for (const auto& c : bootstrapped) {
    // A command argument: a value parsed from text first, then read.
    const json::Value argument = json::parse(c.text, {.duplicate_keys = json::DuplicateKeys::last_wins}).value();
    EXPECT_EQ(json::read<BootstrappedDataSource>(argument).error().message(), c.error) << c.text;
  }
  // Reading straight from text must give the same messages as parse-then-read for the bootstrapped
  // cases.
  EXPECT_EQ(json::read_text<BootstrappedDataSource>(bootstrapped[0].text).error().to_string(), bootstrapped[0].error);
  EXPECT_EQ(json::read_text<BootstrappedDataSource>(bootstrapped[1].text).error().to_string(), bootstrapped[1].error);
  // The same extra-element refusal applies when a bare data source is read.
  EXPECT_EQ(read_data_source_error(R"(["browser_history",{"browser_profiles":[]},1])"),
            "invalid length 3, expected fewer elements in array");
}

// Round trip for the two other source kinds. Each text must already be in canonical key order,
// because the written dump is compared byte for byte.
TEST(DataSourceJson, PasswordManagerAndEmailConfigsRoundTrip) {
  const std::string texts[] = {
      R"({"type":"password_manager","config":{"export_file":{"type":"keepass_xc","details":{"path":"/home/u/k.csv"}},"delete_afterwards":true}})",
      R"({"type":"email_inbox","config":{"imap_config":{"host":"h","port":993,"username":"u","password":"p","tls_mode":"tls_implicit"},"include_trash":false,"use_llm":true}})",
  };
  for (const auto& text : texts) {
    auto r = read_data_source(json::parse(text).value());
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(write_data_source(*r).value().dump(), text);
  }
}

// 0xFE never occurs in UTF-8, so the export path cannot be written. The same error message must
// surface whether the source is written alone, inside a bootstrapped source, or inside a vector of
// them.
TEST(DataSourceJson, APathThatIsNotUtf8IsAWriteErrorNotAnException) {
  const BootstrappedDataSource source{DataSource{data_source::password_manager::Config{
                                          {password_manager::ExportFormat::keepass_xc, "/\xfe.csv"}, false}},
                                      3};
  EXPECT_EQ(write_data_source(source.data_source).error().message, "path contains invalid UTF-8 characters");
  EXPECT_EQ(json::to_text(source).error().message, "path contains invalid UTF-8 characters");
  EXPECT_EQ(json::to_text(std::vector{source}).error().message, "path contains invalid UTF-8 characters");
}

// Slice metadata is written as {"type", "meta"} with empty optionals as null. A password-manager
// export is written with its path directly as "details". A browser is written as an object holding
// its "type".
TEST(SliceMetaJson, WritesTypeAndMeta) {
  const AccountSliceMeta email = data_source::email_inbox::Meta{"imap.x.org", "me", "INBOX", std::nullopt, false};
  EXPECT_EQ(
      write_slice_meta(email).value().dump(),
      R"({"type":"email_inbox","meta":{"host":"imap.x.org","username":"me","mailbox":"INBOX","subject":null,"used_llm":false}})");
  const AccountSliceMeta pm =
      data_source::password_manager::Meta{{password_manager::ExportFormat::keepass_xc, "/k.csv"}, "GitHub", "me@x.org"};
  EXPECT_EQ(
      write_slice_meta(pm).value().dump(),
      R"({"type":"password_manager","meta":{"export":{"type":"keepass_xc","details":"/k.csv"},"service":"GitHub","identity":"me@x.org"}})");
  const AccountSliceMeta bh = data_source::browser_history::Meta{std::nullopt, browser_history::Browser::edge,
                                                                 url::Url::parse("https://a.com/x").value()};
  EXPECT_EQ(
      write_slice_meta(bh).value().dump(),
      R"({"type":"browser_history","meta":{"profile_name":null,"browser":{"type":"edge"},"url":"https://a.com/x"}})");
  // An invalid UTF-8 export path in metadata is a write error here too.
  const AccountSliceMeta bad = data_source::password_manager::Meta{
      {password_manager::ExportFormat::apple_passwords, "/\xff.csv"}, "S", std::nullopt};
  EXPECT_EQ(write_slice_meta(bad).error().message, "path contains invalid UTF-8 characters");
  // A copy must hash like the original. Metas of different source kinds must compare unequal.
  EXPECT_EQ(std::hash<AccountSliceMeta>{}(pm), std::hash<AccountSliceMeta>{}(AccountSliceMeta(pm)));
  EXPECT_NE(email, pm);
}

// The task type is written by its snake_case name, then the two counts.
TEST(ProgressEventJson, WritesTheThreeKeys) {
  EXPECT_EQ(json::to_text(ProgressEvent{TaskType::aggregate_identity_cluster, 4, 2}).value(),
            R"({"task_type":"aggregate_identity_cluster","total_tasks":4,"completed_tasks":2})");
}

}  // namespace
}  // namespace vantory::core
