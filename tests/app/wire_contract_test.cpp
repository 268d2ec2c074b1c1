// The wire contract with the pages: one JSON example of every error record
// and every answer and event the pages read, written by the serialisers the
// commands use, must equal the committed fixture that the page tests decode.
// A changed form fails here until the fixture is written again:
//
//   VANTORY_UPDATE_WIRE_CONTRACT=1 build/release/tests/app/vantory_wire_contract_tests
//
// and the page tests then show whether the pages still read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "discovery/transform.h"
#include "small_registry.h"
#include "vantory/app/commands/dispatch.h"
#include "vantory/app/discovery/errors_store.h"
#include "vantory/app/filter_rules/manager.h"
#include "vantory/app/preferences/manager.h"
#include "vantory/app/preferences/preferences.h"
#include "vantory/browser_history/listing.h"
#include "vantory/core/data_source.h"
#include "vantory/core/error.h"
#include "vantory/core/filter_rule.h"
#include "vantory/core/progress.h"
#include "vantory/llm/availability.h"
#include "vantory/password_manager/export_file.h"
#include "vantory/url/url.h"
#include "vantory/util/json/write_text.h"
#include "wire_examples.h"

namespace vantory::testing::wire {

namespace bh = ::vantory::browser_history;
namespace pm = ::vantory::password_manager;
namespace cds = ::vantory::core::data_source;

// A browser's error: the first browser with every error, each other browser
// with the first.
template <class E>
struct Examples<bh::BrowserError<E>> {
  // The first browser gets every error example and each later browser only the first one, so every
  // error appears once and every browser appears at least once without multiplying the list.
  static ExampleList<bh::BrowserError<E>> all() {
    const auto errors = examples<E>();
    ExampleList<bh::BrowserError<E>> out;
    for (std::size_t b = 0; b < bh::browser_names.size(); ++b) {
      const auto browser = static_cast<bh::Browser>(b);
      for (std::size_t e = 0; e < (b == 0 ? errors.size() : 1); ++e) {
        // The entry name joins the browser's name and the error's name; the error-tag test later
        // splits such names at '.'.
        out.push_back({joined(bh::name_of(browser), errors[e].name), {browser, errors[e].value}});
      }
    }
    return out;
  }
};

// A failed profile listing: every browser with every error of its family.
template <>
struct Examples<bh::BrowserGetProfilesError> {
  using Family = std::variant<bh::chromium::GetProfilesError, bh::firefox::GetProfilesError>;
  // Unlike the generic case, every browser gets the whole error list of its own family, chromium
  // or firefox, wrapped into the Family variant.
  static ExampleList<bh::BrowserGetProfilesError> all() {
    ExampleList<bh::BrowserGetProfilesError> out;
    for (std::size_t b = 0; b < bh::browser_names.size(); ++b) {
      const auto browser = static_cast<bh::Browser>(b);
      const auto add = [&](const auto& errors) {
        for (const auto& e : errors) out.push_back({joined(bh::name_of(browser), e.name), {browser, Family(e.value)}});
      };
      // Which family a browser belongs to decides which error examples it is paired with.
      if (bh::is_chromium_family(browser)) {
        add(examples<bh::chromium::GetProfilesError>());
      } else {
        add(examples<bh::firefox::GetProfilesError>());
      }
    }
    return out;
  }
};

template <>
struct Examples<bh::Profile> {
  static ExampleList<bh::Profile> all() {
    // A named chrome profile and an unnamed firefox one; the first has an empty name and so
    // appears as "example" in the fixture.
    return {{"", {bh::Browser::chrome, {"Work", "Profile 1", false}}},
            {"unnamed", {bh::Browser::firefox, {std::nullopt, "abc123.default-release", true}}}};
  }
};

// Every export format.
template <>
struct Examples<pm::ExportFormat> {
  static ExampleList<pm::ExportFormat> all() {
    ExampleList<pm::ExportFormat> out;
    // Relies on export format i being named export_format_names[i]; the cast turns each index into
    // its enum value.
    for (std::size_t i = 0; i < pm::export_format_names.size(); ++i) {
      out.push_back({std::string(pm::export_format_names[i]), static_cast<pm::ExportFormat>(i)});
    }
    return out;
  }
};

template <>
struct Examples<cds::password_manager::ExportMeta> {
  static ExampleList<cds::password_manager::ExportMeta> all() {
    // Each export format becomes an export meta at the same path, so only the format varies
    // between entries.
    return map_examples<cds::password_manager::ExportMeta>("", examples<pm::ExportFormat>(),
                                                           [](pm::ExportFormat f) -> cds::password_manager::ExportMeta {
                                                             return {f, "/home/user/passwords.csv"};
                                                           });
  }
};

template <>
struct Examples<pm::ExportFile> {
  static ExampleList<pm::ExportFile> all() {
    // As above, each export format becomes an export file at one fixed path.
    return map_examples<pm::ExportFile>("", examples<pm::ExportFormat>(), [](pm::ExportFormat f) {
      return pm::ExportFile{f, "/home/user/passwords.csv"};
    });
  }
};

// "available" is what the platform answers when there is nothing to report.
template <>
struct Examples<cds::email_inbox::LlmNotAvailable> {
  static ExampleList<cds::email_inbox::LlmNotAvailable> all() {
    ExampleList<cds::email_inbox::LlmNotAvailable> out;
    for (const auto& e : examples<llm::Availability>()) {
      // Every availability value except available becomes an example, so no "available" error
      // appears; the tag test checks for exactly that.
      if (e.value != llm::Availability::available) out.push_back({e.name, {e.value}});
    }
    return out;
  }
};

// The defaults, and a user's own choices.
template <>
struct Examples<app::preferences::Preferences> {
  static ExampleList<app::preferences::Preferences> all() {
    // The chosen values fill the preference fields in declaration order, so reordering those
    // fields changes what this example means.
    return {{"defaults", {}}, {"chosen", {200, 30, 0, "de-AT", true}}};
  }
};

// What the command answers: the limits the rules are held to.
template <>
struct Examples<app::filter_rules::FilterRuleLimits> {
  // One example: the default-constructed limits.
  static ExampleList<app::filter_rules::FilterRuleLimits> all() { return {{"limits", {}}}; }
};

// Every kind of source with every example of its configuration.
template <>
struct Examples<core::DataSource> {
  static ExampleList<core::DataSource> all() {
    ExampleList<core::DataSource> out;
    // Walks the alternatives of the DataSource variant by index, so each kind gets examples of its
    // own configuration type and is named by source_kind_names at that index.
    for_each_alternative<core::DataSource>([&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
      using Config = std::variant_alternative_t<I, core::DataSource>;
      for (const auto& e : examples<Config>()) {
        // in_place_index picks the alternative by position, which still holds if two alternatives
        // share a type.
        out.push_back({joined(core::source_kind_names[I], e.name), core::DataSource(std::in_place_index<I>, e.value)});
      }
    });
    return out;
  }
};

namespace {

namespace json = util::json;

// The examples of one answer, error kind or event: name -> JSON.
struct Entry {
  // Entry name within its section; unique after entries_of.
  std::string name;
  // The example's JSON as written by its serialiser.
  json::Value value;
};
struct Section {
  std::string group;  // "errors", "answers", "events"
  std::string key;    // the rejection kind, command or event
  std::vector<Entry> entries;
};

// Throws rather than failing softly, so a serialiser that cannot write an example stops sections()
// and the test that called it.
json::Value written(const json::Written& w) {
  if (!w) throw std::runtime_error("an example has no JSON form: " + w.error().message);
  return *w;
}

// Each example through `write`; a name given twice gets a number.
template <class T, class Write>
std::vector<Entry> entries_of(const ExampleList<T>& all, Write&& write) {
  // Counts how often each name has been seen, to tell duplicates apart.
  std::vector<Entry> out;
  std::map<std::string, int> seen;
  for (const auto& e : all) {
    // An empty name becomes "example"; a second "example" becomes "example#2", a third
    // "example#3".
    std::string name = e.name.empty() ? "example" : e.name;
    if (const int n = ++seen[name]; n > 1) name += "#" + std::to_string(n);
    out.push_back({std::move(name), written(write(e.value))});
  }
  return out;
}

// Written as a Value; the text that large answers are written as must be
// that Value's dump, byte for byte.
template <class T>
std::vector<Entry> entries_of(const ExampleList<T>& all) {
  // Writes each value twice, as a tree and as text, and checks that both forms agree.
  return entries_of(all, [](const T& x) {
    json::Written tree = json::write(x);
    json::TextBuffer text;
    const json::WrittenText written_text = json::write_text(text, x);
    // When both writers succeed their output must match; when either fails, both must fail.
    if (tree && written_text) {
      EXPECT_EQ(std::move(text).str(), tree->dump());
    } else {
      EXPECT_EQ(tree.has_value(), written_text.has_value());
    }
    // The tree is what goes into the fixture; the text is only checked against it.
    return tree;
  });
}

// What the text a command wrote reads as.
json::Value read_back(json::TextBuffer text) {
  // Parses the text a command wrote, throwing if it is no JSON so the answer cannot slip into the
  // fixture as garbage.
  auto value = json::parse(std::move(text).str());
  if (!value) throw std::runtime_error("an answer is no JSON: " + value.error().to_string());
  return std::move(value).value();
}

// ---------------------------------------------------------------- answers

util::DateTime day(std::int64_t n) { return *util::DateTime::from_unix(n * 86'400, 0); }

// A found value with its confidence and one originating slice.
core::ConfidentValue<core::AccountValue<std::string>> found(std::string text, core::Confidence c, std::size_t slice) {
  return {{std::move(text), {slice}}, c};
}

// A run's result with an account of each usage, an unmatched slice, and
// slices of every kind of source; converted as the discover command does.
json::Value discovery_answer() {
  namespace e = cds::email_inbox;
  namespace p = cds::password_manager;
  namespace b = cds::browser_history;
  // The four slice metas are referred to by index below: slice 0 is a mailbox with a subject, 1 a
  // password export, 2 a browser history entry, 3 a mailbox without a subject.
  core::VantoryDiscovery result;
  result.slice_metas = {
      e::Meta{"imap.example.org", "me@example.org", "INBOX", "Welcome to Plain", true},
      p::Meta{{pm::ExportFormat::keepass_xc, "/home/user/passwords.csv"}, "Local", "me"},
      b::Meta{"Work", bh::Browser::firefox, *url::Url::parse("https://plain.example/login")},
      e::Meta{"imap.example.org", "me@example.org", "INBOX", std::nullopt, false},
  };
  // Last used on day 1, 999 days before the run's clock of day 1000, so with the default threshold
  // of 356 days this account is unused.
  core::Account unused;
  unused.emails = {found("me@example.org", 200, 0)};
  unused.usernames = {found("me", 120, 1)};
  unused.service = {core::RegisteredService{"test/localized"}, {1}};
  unused.usage = core::AccountUsage{{day(1), {0}, 150}, {{day(1), {0}, 150}}};
  // Used once, on day 999, one day before the clock: not unused, with a single day of use.
  core::Account rarely;
  rarely.usernames = {found("plain-user", 90, 2)};
  rarely.service = {core::RegisteredService{"test/plain"}, {2}};
  rarely.usage = core::AccountUsage{{day(999), {2}, 60}, {{day(999), {2}, 60}}};
  // Has no usage, so it gets no usage status at all, as the usage status test shows.
  core::Account unknown_use;
  unknown_use.emails = {found("other@example.org", 30, 3)};
  unknown_use.service = {core::ServiceHint::domain({"elsewhere.example", true}), {3}};
  result.accounts = {unused, rarely, unknown_use};
  // The unmatched slice points at the subject-less mailbox meta, slice 3.
  result.unmatched_slices = {{core::ServiceHint::name("Plain Service"), result.slice_metas[3], std::nullopt}};

  const app::preferences::PreferencesManager preferences("unused/preferences.json", app::preferences::Preferences{});
  // A fixed clock at day 1000 keeps the unused durations in the answer stable from run to run.
  auto t = app::discovery::transform_discovery(result, small_registry(), preferences, {}, [] { return day(1000); });
  if (!t) throw std::runtime_error(t.error().message);
  // The answer is read back into a Value so it sits in the fixture as JSON, not as text.
  return read_back(std::move(t->answer));
}

// The errors store's answer: every collect error of each kind of source
// under a source of that kind, as the store writes it.
json::Value discovery_errors_answer() {
  // Keeps one entry per kind of source: the first example of each kind, redacted as the store
  // expects.
  std::vector<app::discovery::DataSourceErrors> per_source;
  for (const auto& source : examples<core::DataSource>()) {
    const std::size_t kind = source.value.index();
    const auto same_kind = [&](const auto& s) { return s.data_source.index() == kind; };
    // A later example of a kind that already has an entry is skipped, so each kind appears exactly
    // once.
    if (std::any_of(per_source.begin(), per_source.end(), same_kind)) continue;
    app::discovery::DataSourceErrors errors{app::discovery::redact_data_source(source.value), {}, {}};
    for (const auto& e : examples<core::VantoryCollectElementError>()) {
      // Element errors go to the source whose kind matches the variant index of the error's
      // reason.
      if (e.value.reason.index() == kind) errors.collect_element_errors.push_back(e.value);
    }
    for (const auto& e : examples<core::VantoryCollectError>()) {
      const auto* collection = std::get_if<core::Collection>(&e.value);
      // Collection errors go by the kind in their details; every other collect error goes only to
      // the first source, while per_source is still empty, so each error appears once.
      if (collection ? collection->details.reason.index() == kind : per_source.empty()) {
        errors.collect_errors.push_back(e.value);
      }
    }
    per_source.push_back(std::move(errors));
  }
  app::discovery::DiscoveryErrorsStore store;
  store.set_errors(std::move(per_source));
  auto text = store.errors_json();
  if (!text) throw std::runtime_error(text.error().message);
  // Wraps the store's text as a JSON string value instead of parsing it, as json::Value(group)
  // does for keys in fixture_text.
  return json::Value(std::move(text).value().str());
}

using Predicate = filter::rule::Predicate<core::DataSourceFilterField>;

// A condition on every field of every kind of source, the operators and
// the kinds of operand taken in turn (not a list: the editor never stores
// one).
std::vector<Predicate> conditions() {
  using Field = decltype(core::DataSourceFilterField::field);
  // Four operands, one of each kind: string, integer, floating point and date.
  const std::vector<filter::value::ValueOwned> operands{std::string("example"), std::int64_t{3}, 0.5, day(30)};
  std::vector<Predicate> out;
  for_each_alternative<Field>([&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
    using Kind = std::variant_alternative_t<I, Field>;
    for (const auto& field : examples<Kind>()) {
      // The running count of conditions cycles both the operator and the operand; for instance the
      // fifth condition overall (n = 4) takes operator 4 modulo the operator count and the operand
      // "example".
      const std::size_t n = out.size();
      const auto op = static_cast<filter::operators::OperatorKind>(n % filter::operators::operator_kind_names.size());
      out.push_back(
          Predicate::condition({Field(std::in_place_index<I>, field.value)}, {op, operands[n % operands.size()]}));
    }
  });
  return out;
}

// Rules with every kind of predicate and both actions, written as the
// settings file and the command write them.
std::vector<Entry> filter_rules_answer() {
  // Requires at least one condition, since front() and back() are taken below.
  auto all = conditions();
  // One bare condition, a conjunction of every condition, and a disjunction holding a negation, so
  // every predicate kind and both actions with several values appear.
  std::vector<core::FilterRule> rules{
      {all.front(), filter::rule::Action::ignore(3)},
      {Predicate::all_of(all), filter::rule::Action::keep(200)},
      {Predicate::any_of({Predicate::negation(all.back()), all.front()}), filter::rule::Action::ignore(0)},
  };
  // "none" is an empty array: the answer when no rules are stored.
  return {{"rules", written(json::write(rules))}, {"none", json::Value::array()}};
}

std::vector<Entry> selected_files_answer() {
  // Path text -> its export file or null, as the chooser answers.
  json::Value selection = json::Value::object();
  for (const auto& file : examples<pm::ExportFile>()) {
    // Each key is the example's path text, made from its parent directory and the example's name
    // with ".csv", written through write_path; the value is the export file's JSON.
    selection.add(written(json::write_path(file.value.path.parent_path() / (file.name + ".csv"))).as_string(),
                  written(pm::to_json(file.value)));
  }
  // A chosen file that is no export maps to null.
  selection.add("/home/user/notes.txt", json::Value());
  return {{"chosen", std::move(selection)}, {"cancelled", json::Value::object()}};
}

std::vector<Section> sections() {
  // A detected export is written as its JSON; no export is written as null.
  auto detected = entries_of(examples<std::optional<pm::ExportFile>>(), [](const std::optional<pm::ExportFile>& f) {
    return f ? pm::to_json(*f) : json::Written(json::Value());
  });
  // Two profiles in one list, the second the unnamed firefox one, plus the empty list.
  std::vector<Entry> profiles{
      {"profiles",
       written(json::write(std::vector<bh::Profile>{example<bh::Profile>(), examples<bh::Profile>().back().value}))},
      {"none", json::Value::array()}};
  // Sections of one group must be consecutive, since fixture_text opens a new group object
  // whenever the group changes from the last section.
  return {
      {"errors", "data_source_bootstrap", entries_of(examples<core::DataSourceBootstrapError>())},
      {"errors", "vantory_discover", entries_of(examples<core::VantoryDiscoverError>())},
      {"errors", "vantory_collect", entries_of(examples<core::VantoryCollectError>())},
      {"errors", "vantory_collect_element", entries_of(examples<core::VantoryCollectElementError>())},
      {"errors", "data_source_browser_history_get_profiles",
       entries_of(examples<bh::BrowserGetProfilesError>(),
                  [](const bh::BrowserGetProfilesError& e) { return bh::to_json(e); })},
      {"answers", "app_preferences_get_preferences", entries_of(examples<app::preferences::Preferences>())},
      {"answers", "app_filter_rules_get_limits", entries_of(examples<app::filter_rules::FilterRuleLimits>())},
      {"answers", "app_filter_rules_get_filter_rules", filter_rules_answer()},
      {"answers", "vantory_bootstrap_data_source", entries_of(examples<core::BootstrappedDataSource>())},
      {"answers", "vantory_browser_history_get_profiles", std::move(profiles)},
      {"answers", "vantory_password_manager_detect", std::move(detected)},
      {"answers", "vantory_password_manager_select_files", selected_files_answer()},
      {"answers", "vantory_email_inbox_llm_get_availability", entries_of(examples<llm::Availability>())},
      {"answers", "vantory_discover", {{"result", discovery_answer()}}},
      {"answers",
       "vantory_get_discovery_errors",
       {{"errors", discovery_errors_answer()}, {"none", json::Value("null")}}},
      {"events", "vantory_discover.onProgress", entries_of(examples<core::ProgressEvent>())},
      {"events", "app://preferences/update", entries_of(examples<app::preferences::Preferences>())},
  };
}

// One entry a line, so that a change reads as the entries it changed.
std::string fixture_text(const std::vector<Section>& all) {
  // The text is built by hand so that each entry takes one line and a changed entry shows as a
  // one-line change.
  std::string out = "{\n";
  std::string group;
  for (std::size_t s = 0; s < all.size(); ++s) {
    const Section& section = all[s];
    // A new group closes the previous group's object if there was one; a section in the same group
    // is separated from the one before it by a comma.
    if (section.group != group) {
      if (!group.empty()) out += "\n  },\n";
      group = section.group;
      out += "  " + json::Value(group).dump() + ": {\n";
    } else {
      out += ",\n";
    }
    out += "    " + json::Value(section.key).dump() + ": {\n";
    for (std::size_t e = 0; e < section.entries.size(); ++e) {
      out += "      " + json::Value(section.entries[e].name).dump() + ": " + section.entries[e].value.dump();
      // The last entry of a section gets no trailing comma.
      out += e + 1 < section.entries.size() ? ",\n" : "\n";
    }
    out += "    }";
  }
  // Closes the last section's group and the whole object.
  out += "\n  }\n}\n";
  return out;
}

// "group/key/name" of every entry with its JSON text.
std::map<std::string, std::string> entries_by_path(const json::Value& fixture) {
  std::map<std::string, std::string> out;
  // Levels that are not objects are skipped, so a malformed fixture yields fewer paths, which then
  // show as missing entries.
  if (!fixture.is_object()) return out;
  for (const auto& group : fixture.as_object()) {
    if (!group.value.is_object()) continue;
    for (const auto& key : group.value.as_object()) {
      if (!key.value.is_object()) continue;
      for (const auto& entry : key.value.as_object()) {
        // emplace keeps the first entry on a repeated path.
        out.emplace(group.key + "/" + key.key + "/" + entry.key, entry.value.dump());
      }
    }
  }
  return out;
}

std::string differences(const std::string& committed, const std::string& generated) {
  auto parsed = json::parse(committed);
  // A committed fixture that does not parse is reported on its own, since no entries can be
  // compared.
  if (!parsed) return "the committed fixture is no JSON: " + parsed.error().to_string() + "\n";
  const auto before = entries_by_path(*parsed);
  // The generated text is parsed unchecked; it comes from fixture_text, whose parts are all dumped
  // JSON.
  const auto now = entries_by_path(*json::parse(generated));
  std::ostringstream out;
  // Every generated path is checked against the committed ones: absent means new, different text
  // means changed.
  for (const auto& [path, text] : now) {
    const auto old = before.find(path);
    if (old == before.end()) {
      out << "new entry " << path << ": " << text << "\n";
    } else if (old->second != text) {
      out << "changed entry " << path << "\n  was: " << old->second << "\n  now: " << text << "\n";
    }
  }
  // Committed paths the serialisers no longer write are reported as gone.
  for (const auto& [path, text] : before) {
    if (!now.contains(path)) out << "entry gone " << path << ": " << text << "\n";
  }
  // Equal entries with unequal text means only the whitespace or the order differs.
  if (out.str().empty()) out << "the entries are equal; only the layout differs\n";
  return out.str();
}

TEST(WireContract, TheCommittedFixtureHoldsWhatTheSerialisersWrite) {
  const std::vector<Section> all = sections();
  const std::string generated = fixture_text(all);
  // The fixture's path comes from the VANTORY_WIRE_CONTRACT_FIXTURE macro.
  const std::filesystem::path path = VANTORY_WIRE_CONTRACT_FIXTURE;

  // Only the exact value "1" switches to writing; the test then returns without comparing, so that
  // run passes whatever the serialisers write.
  if (const char* update = std::getenv("VANTORY_UPDATE_WIRE_CONTRACT"); update && std::string(update) == "1") {
    // Binary and truncating, so the file holds exactly the generated bytes with no line-ending
    // translation.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << generated;
    std::cout << "wrote " << path.filename() << "\n";
    return;
  }
  // Read in binary too, so the comparison is byte for byte.
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "no fixture " << path << "; write it with VANTORY_UPDATE_WIRE_CONTRACT=1";
  std::ostringstream committed;
  committed << in.rdbuf();
  // Not EXPECT_EQ: the entries that differ say more than a diff of the whole text.
  EXPECT_TRUE(committed.str() == generated)
      << differences(committed.str(), generated)
      << "The wire forms changed. If that is meant, write the fixture again with\n"
         "  VANTORY_UPDATE_WIRE_CONTRACT=1 build/release/tests/app/vantory_wire_contract_tests\n"
         "and make the pages read the new forms (node tools/test.mjs wire-contract in app/web).";
}

TEST(WireContract, EveryAlternativeOfEveryErrorUnionHasAnExample) {
  // The examples come from the unions themselves; a union that lost its
  // alternatives to a specialisation would show here.
  const std::vector<Section> all = sections();
  // Collects every dot-separated part of every error entry name as a tag.
  std::set<std::string> tags;
  for (const Section& section : all) {
    if (section.group != "errors") continue;
    for (const Entry& entry : section.entries) {
      std::string name = entry.name;
      // Each pass takes the part before the first dot and erases through it; for "a.b.c" this
      // inserts "a" and "b", and the remainder "c" is inserted after the loop.
      for (std::size_t dot; (dot = name.find('.')) != std::string::npos; name.erase(0, dot + 1)) {
        tags.insert(name.substr(0, dot));
      }
      tags.insert(name);
    }
  }
  // Spot-checks a set of tags, including each kind of source, so a union whose examples lost
  // alternatives fails here.
  for (const std::string_view tag :
       {"data_source_email_inbox", "data_source_password_manager", "data_source_browser_history", "estimate_task_size",
        "collection", "join", "record_too_long", "url_without_domain", "no_service_hint", "missing_profiles_database",
        "device_not_eligible", "date_parse", "lock_safe", "missing_file_name", "connection_closed", "edge"}) {
    EXPECT_TRUE(tags.contains(std::string(tag))) << tag;
  }
  EXPECT_FALSE(tags.contains("available")) << "an available model is no error";
}

TEST(WireContract, EveryCommandOfTheTableHasItsAnswerInTheFixture) {
  // Answers with nothing to decode: null, or a boolean.
  const std::set<std::string_view> plain{
      "vantory_clear_discovery_errors",
      "vantory_browser_history_is_installed",
      "app_filter_rules_set_filter_rules",
      "app_filter_rules_open_window",
      "app_preferences_set_preference_advanced_mode",
      "app_preferences_set_preference_locale",
      "app_preferences_set_preference_minimum_confidence",
      "app_preferences_set_preference_rarely_used_account_max_different_days",
      "app_preferences_set_preference_unused_account_threshold_days",
      "app_open_url",
      "app_window_set_background_color",
  };
  // The keys of the answers group; a command counts as covered if its name is one of them.
  std::set<std::string_view> answered;
  const std::vector<Section> all = sections();
  for (const Section& section : all) {
    if (section.group == "answers") answered.insert(section.key);
  }
  // Each command in the table must either have a section in the answers group or be listed in
  // plain; adding a command without either fails this test.
  for (const app::commands::Command& command : app::commands::command_table()) {
    EXPECT_TRUE(answered.contains(command.name) || plain.contains(command.name))
        << command.name << " answers the pages something the fixture has no example of";
  }
}

}  // namespace
}  // namespace vantory::testing::wire
