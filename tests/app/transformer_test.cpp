// The conversion of a run's result into the records the main page shows,
// and of its errors into what the errors store keeps: on results built by
// hand, with a small registry.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "discovery/transform.h"
#include "discovery/transformer/account.h"
#include "discovery/transformer/service.h"
#include "driver.h"
#include "small_registry.h"
#include "vantory/app/discovery/errors_store.h"
#include "vantory/core/service_registry.h"
#include "vantory/url/url.h"

namespace vantory::app::discovery {
namespace {

using testing::json;
using util::json::Value;

// The two-service registry of small_registry.h, loaded once and shared.
std::shared_ptr<const core::ServiceRegistry> registry() { return vantory::testing::small_registry(); }

// Distinct origins: e-mail messages by subject.
core::AccountSliceMeta meta(std::string subject) {
  // Only the subject varies, so meta("a") and meta("b") are distinct origins, and two meta("a")
  // are equal by content.
  return core::data_source::email_inbox::Meta{"imap.example", "me", "INBOX", std::move(subject), false};
}
// The JSON text that is written for meta(subject), in the same field order.
std::string meta_json(std::string_view subject) {
  return R"~({"type":"email_inbox","meta":{"host":"imap.example","username":"me","mailbox":"INBOX","subject":")~" +
         std::string(subject) + R"~(","used_llm":false}})~";
}

// The value is tied to the run's slices by index; the default {0} points at the first origin.
core::ConfidentValue<core::AccountValue<std::string>> value(std::string text, core::Confidence c,
                                                            std::vector<std::size_t> slices = {0}) {
  return {{std::move(text), std::move(slices)}, c};
}

core::Service registered(std::string id) { return core::RegisteredService{std::move(id)}; }

core::ServiceHint domain_hint(std::string name, bool subdomains) {
  return core::ServiceHint::domain({std::move(name), subdomains});
}

// Dereferences from_unix's result, so the arguments must form a valid time.
util::DateTime at(std::int64_t seconds, std::uint32_t nanos = 0) { return *util::DateTime::from_unix(seconds, nanos); }

// Over the run's origins `metas`, which outlive it.
transformer::Context context(std::span<const core::AccountSliceMeta> metas, util::DateTime now = at(86'400)) {
  // The clock is fixed at now (one day after the epoch by default), so usage and status do not
  // depend on when the test runs.
  return transformer::Context::make(registry(), preferences::Preferences{}, {}, metas, {}, [now] { return now; });
}

template <class T>
std::string text_of(const T& x) {
  util::json::TextBuffer out;
  const util::json::WrittenText w = util::json::write_text(out, x);
  // A failed write becomes text holding its message, so it shows up in the mismatch.
  return w ? std::move(out).str() : "write failed: " + w.error().message;
}

std::string dump(const util::json::Written& w) { return w ? w->dump() : "write failed: " + w.error().message; }

core::Account account(std::vector<core::ConfidentValue<core::AccountValue<std::string>>> emails,
                      std::vector<core::ConfidentValue<core::AccountValue<std::string>>> usernames) {
  // No first field, and a service registered as test/plain taken from slice 0.
  return core::Account{std::nullopt, std::move(emails), std::move(usernames), {registered("test/plain"), {0}}};
}

TEST(Transformer, TheIdentifierIsTheSurestEmailAddressElseTheSurestUserName) {
  const std::vector metas{meta("a")};
  const auto c = context(metas);
  // With equal confidences (200, 200) the later address is picked. An e-mail address wins over a
  // user name even of higher confidence, yet highest_confidence is the maximum over all values:
  // 250 in the third case.
  const struct {
    core::Account account;
    std::string identifier;
    int highest;
  } cases[] = {
      {account({value("first@example.com", 200), value("second@example.com", 200)}, {}), "second@example.com", 200},
      {account({value("sure@example.com", 120), value("less@example.com", 90)}, {}), "sure@example.com", 120},
      {account({value("mail@example.com", 90)}, {value("user", 250)}), "mail@example.com", 250},
      {account({}, {value("u1", 10), value("u2", 30), value("u3", 20)}), "u2", 30},
  };
  for (const auto& k : cases) {
    const auto converted = transformer::from_core(c, k.account);
    EXPECT_EQ(converted.identifier.value, k.identifier);
    EXPECT_EQ(converted.highest_confidence, k.highest) << k.identifier;
  }

  // Without usage: no last use, no status.
  EXPECT_EQ(
      text_of(transformer::from_core(c, account({value("m", 90)}, {value("u", 250)}))),
      R"~({"identifier":{"confidence":90,"sources":[)~" + meta_json("a") + R"~(],"value":"m"},)~" +
          R"~("emails":[{"confidence":90,"sources":[)~" + meta_json("a") + R"~(],"value":"m"}],)~" +
          R"~("usernames":[{"confidence":250,"sources":[)~" + meta_json("a") + R"~(],"value":"u"}],)~" +
          R"~("service":{"sources":[)~" + meta_json("a") +
          R"~(],"value":{"name":"Plain","color":"rgb(12, 34, 255)","website":null,"description":null,)~"
          R"~("account_deletion":"Write to support."}},"last_used":null,"usage_status":null,"highest_confidence":250})~");
}

TEST(Transformer, AValueCarriesEachDistinctOriginOfItsSlicesOnceAndTheLastUseInMilliseconds) {
  // Slices 0 and 1 have equal origins; 9 is beyond the run's slices.
  const std::vector metas{meta("a"), meta("a"), meta("b")};
  const auto c = context(metas, at(2 * 86'400));
  // The address's slices 0, 1 and 9 yield a single "a" source.
  core::Account a = account({value("m@example.com", 200, {0, 1, 9})}, {});
  // Service slices {2, 0} give the sources b then a, in slice order.
  a.service = {registered("test/localized"), {2, 0}};
  // 1.999999999 s is written as 1999 ms: the milliseconds are truncated, not rounded.
  const util::DateTime last = at(1, 999'999'999);  // 1970-01-01T00:00:01.999999999Z
  // One usage entry gives different_days 1; under the default preferences the expected status is
  // rarely_used, and unused is null. The registry's default website gains a trailing slash, while
  // the localized one is kept as written.
  a.usage = core::AccountUsage{{last, {2}, 77}, {{last, {2}, 77}}};

  EXPECT_EQ(text_of(transformer::from_core(c, a)),
            R"~({"identifier":{"confidence":200,"sources":[)~" + meta_json("a") + R"~(],"value":"m@example.com"},)~" +
                R"~("emails":[{"confidence":200,"sources":[)~" + meta_json("a") + R"~(],"value":"m@example.com"}],)~" +
                R"~("usernames":[],"service":{"sources":[)~" + meta_json("b") + "," + meta_json("a") +
                R"~(],"value":{"name":{"default":"Local","localized":{"de":"Lokal"}},"color":"rgb(0, 0, 0)",)~"
                R"~("website":{"default":"https://local.example/","localized":{"de":"https://local.example/de"}},)~"
                R"~("description":"A service.","account_deletion":{"default":"Ask.","localized":{"de":"Fragen."}}}},)~"
                R"~("last_used":{"confidence":77,"sources":[)~" +
                meta_json("b") + R"~(],"value":1999},)~" +
                R"~("usage_status":{"rarely_used":{"confidence":77,"sources":[)~" + meta_json("b") +
                R"~(],"value":{"different_days":1}},"unused":null,"highest_confidence":77},)~" +
                R"~("highest_confidence":200})~");
}

TEST(Transformer, AServiceKnownOnlyByItsHintIsNamedAndColouredAfterIt) {
  const auto c = context({});
  const auto hint_json = [](std::string name, int hue, std::string website) {
    return R"~({"name":")~" + name + R"~(","color":"hsl()~" + std::to_string(hue) + R"~(, 60%, 50%)","website":)~" +
           website + R"~(,"description":null,"account_deletion":null})~";
  };
  const struct {
    core::Service service;
    std::string expected;
  } cases[] = {
      {domain_hint("abc", true), hint_json("abc", 234, R"~("https://abc")~")},
      {domain_hint("abc", false), hint_json("abc", 234, "null")},
      {core::ServiceHint::name("abc"), hint_json("abc", 234, "null")},
      {core::ServiceHint::name(""), hint_json("", 0, "null")},
      // Code points, not bytes; the sum wraps at 2^32.
      {core::ServiceHint::name("日本"), hint_json("日本", 207, "null")},
      {domain_hint("accounts.example.com", true),
       hint_json("accounts.example.com", 325, R"~("https://accounts.example.com")~")},
  };
  for (const auto& k : cases) EXPECT_EQ(text_of(transformer::from_core(c, k.service)), k.expected);
}

preferences::PreferencesManager preferences_manager() {
  return preferences::PreferencesManager("unused/preferences.json", preferences::Preferences{});
}

core::UnmatchedAccountSlice unmatched(core::ServiceHint hint, std::string subject) {
  return {std::move(hint), meta(std::move(subject)), std::nullopt};
}

TEST(Transformer, UnmatchedSlicesBecomeOneRecordPerServiceAsTheRegistryResolvesTheirHints) {
  core::VantoryDiscovery result;
  result.unmatched_slices = {
      unmatched(domain_hint("www.plain.example", true), "a"),   unmatched(domain_hint("elsewhere.example", false), "c"),
      unmatched(core::ServiceHint::name("Plain Service"), "b"), unmatched(domain_hint("plain.example", true), "a"),
      unmatched(domain_hint("elsewhere.example", false), "d"),
  };
  const auto manager = preferences_manager();
  const Transformed t = transform_discovery(result, registry(), manager, {}).value();
  EXPECT_EQ(t.answer.str(),
            R"~({"accounts":[],"unmatched_slices":[{"service":{"name":"Plain","color":"rgb(12, 34, 255)",)~"
            R"~("website":null,"description":null,"account_deletion":"Write to support."},"sources":[)~" +
                meta_json("a") + "," + meta_json("b") +
                R"~(]},{"service":{"name":"elsewhere.example","color":"hsl(18, 60%, 50%)","website":null,)~"
                R"~("description":null,"account_deletion":null},"sources":[)~" +
                meta_json("c") + "," + meta_json("d") + "]}]}");
}

// The answer is written straight from the run's result; the origins in it are
// their own records' JSON, and the whole reads back to the same bytes.
TEST(Transformer, TheAnswerIsTheCompactJsonOfTheResultWithTheOriginsInTheirOwnForms) {
  namespace e = core::data_source::email_inbox;
  namespace p = core::data_source::password_manager;
  namespace b = core::data_source::browser_history;
  // The NUL is appended on its own because the const char* constructor would stop at it. Around it
  // the text holds a quote, a backslash, control characters, DEL and non-ASCII characters.
  const std::string odd = std::string("quote\" back\\ line\n tab\t bell\x07 del\x7f nul") + '\0' + " jürgen 日本 😀";
  const std::vector<core::AccountSliceMeta> every_kind{
      e::Meta{"imap.example", odd, "INBOX/\"Sent\"", std::nullopt, true},
      p::Meta{{password_manager::ExportFormat::keepass_xc, "/home/jürgen/\"pass\nwords\".csv"}, odd, std::nullopt},
      b::Meta{std::nullopt, browser_history::Browser::edge, *url::Url::parse("https://example.com/ü?q=\"x\"")},
      b::Meta{odd, browser_history::Browser::firefox, *url::Url::parse("https://example.com/")},
  };
  std::vector<std::string> origin;
  // Each origin's expected text is what write_slice_meta gives for it alone, so the answer must
  // embed the same bytes.
  for (const auto& m : every_kind) origin.push_back(dump(core::write_slice_meta(m)));
  const std::string all_origins = origin[0] + "," + origin[1] + "," + origin[2] + "," + origin[3];
  const std::string odd_text = Value(odd).dump();

  core::VantoryDiscovery with_account;
  with_account.slice_metas = every_kind;
  // In slices {0, 1, 0} the repeated 0 adds no second source; the service's slices 2 and 3 give
  // the two browser origins.
  with_account.accounts = {account({value(odd, 200, {0, 1, 0})}, {})};
  with_account.accounts[0].service = {registered("test/plain"), {2, 3}};
  core::VantoryDiscovery with_unmatched;
  // All four origins under one name hint form a single record that lists them in order.
  for (const auto& m : every_kind) with_unmatched.unmatched_slices.push_back({core::ServiceHint::name(odd), m, {}});

  const struct {
    std::string name;
    core::VantoryDiscovery result;
    std::string expected;
  } cases[] = {
      {"nothing", {}, R"~({"accounts":[],"unmatched_slices":[]})~"},
      {"an account", with_account,
       R"~({"accounts":[{"identifier":{"confidence":200,"sources":[)~" + origin[0] + "," + origin[1] +
           R"~(],"value":)~" + odd_text + R"~(},"emails":[{"confidence":200,"sources":[)~" + origin[0] + "," +
           origin[1] + R"~(],"value":)~" + odd_text + R"~(}],"usernames":[],"service":{"sources":[)~" + origin[2] +
           "," + origin[3] +
           R"~(],"value":{"name":"Plain","color":"rgb(12, 34, 255)","website":null,"description":null,)~"
           R"~("account_deletion":"Write to support."}},"last_used":null,"usage_status":null,)~"
           R"~("highest_confidence":200}],"unmatched_slices":[]})~"},
      {"unmatched slices", with_unmatched,
       R"~({"accounts":[],"unmatched_slices":[{"service":{"name":)~" + odd_text + R"~(,"color":")~" +
           transformer::hint_color(odd) +
           R"~(","website":null,"description":null,"account_deletion":null},"sources":[)~" + all_origins + "]}]}"},
  };
  const auto manager = preferences_manager();
  for (const auto& c : cases) {
    // Converts a copy, so the case table keeps its result.
    core::VantoryDiscovery result = c.result;
    const auto t = transform_discovery(result, registry(), manager, {});
    ASSERT_TRUE(t) << c.name << ": " << t.error().message;
    const std::string answer = t->answer.str();
    EXPECT_EQ(answer, c.expected) << c.name;
    // Parsing the answer and dumping it again gives the same bytes, so the answer is compact JSON
    // in the dump's own form.
    EXPECT_EQ(json(answer).dump(), answer) << c.name;
  }

  // An origin without a JSON form fails the answer as it would fail the origin.
  core::VantoryDiscovery unwritable;
  // The byte 0xFF never occurs in UTF-8; this path makes the origin that has no JSON form.
  unwritable.unmatched_slices.push_back(
      {core::ServiceHint::name("x"),
       p::Meta{{password_manager::ExportFormat::keepass_xc, "/tmp/\xff.csv"}, "x", {}},
       {}});
  const auto failed = transform_discovery(unwritable, registry(), manager, {});
  ASSERT_FALSE(failed);
  // The failure is the same error that write_slice_meta gives for that origin.
  EXPECT_EQ(failed.error(), core::write_slice_meta(unwritable.unmatched_slices[0].meta).error());
}

// A large result is written in chunks on the pool; the answer is the same
// bytes as its records written one after the other, and the unmatched slices
// keep each distinct origin once (by content), in the order first met.
TEST(Transformer, ALargeResultIsWrittenInChunksAsTheSameBytesAsOnePass) {
  // Large enough that the answer spans more than one block.
  constexpr std::size_t distinct = 3000;
  core::VantoryDiscovery result;
  for (std::size_t i = 0; i < distinct; ++i) result.slice_metas.push_back(meta("s" + std::to_string(i)));
  for (std::size_t i = 0; i < distinct; ++i) {
    result.accounts.push_back(account({value("m" + std::to_string(i) + "@example.com", 100, {i})}, {}));
  }
  // Three passes over the origins under three hints, two of which resolve to
  // one service; the third pass makes its origins anew, equal by content.
  const core::ServiceHint hints[] = {core::ServiceHint::name("Plain Service"), domain_hint("plain.example", true),
                                     core::ServiceHint::name("Other")};
  // Because 3000 is divisible by 3, origin j meets hint j % 3 in every pass. Origins with j % 3 ==
  // 2 go to "Other" and all others to the plain service; s2, for example, comes under "Other" at i
  // = 2, 3002 and 5002 and is listed once.
  for (std::size_t i = 0; i < 3 * distinct; ++i) {
    const std::size_t j = i % distinct;
    core::AccountSliceMeta origin = i < 2 * distinct ? result.slice_metas[j] : meta("s" + std::to_string(j));
    result.unmatched_slices.push_back({hints[i % 3], std::move(origin), std::nullopt});
  }

  // The context refers to these origins through a span, so they must outlive c.
  const std::vector<core::AccountSliceMeta> metas = result.slice_metas;
  const auto c = context(metas);
  std::string expected = R"~({"accounts":[)~";
  // Each account is converted alone and the results are joined with commas, as a single pass would
  // write them.
  for (std::size_t i = 0; i < distinct; ++i) {
    expected += (i == 0 ? "" : ",") + text_of(transformer::from_core(c, result.accounts[i]));
  }
  expected += R"~(],"unmatched_slices":[)~";
  // The plain record comes first because its first origin (i = 0) is met first. Only first-pass
  // indices are listed, since the later passes repeat the same contents.
  for (const std::string_view group : {"plain", "other"}) {
    expected += group == "plain" ? R"~({"service":)~" + text_of(transformer::from_core(c, registered("test/plain")))
                                 : R"~(,{"service":)~" + text_of(transformer::from_core(c, hints[2]));
    expected += R"~(,"sources":[)~";
    bool first = true;
    for (std::size_t i = 0; i < 3 * distinct; ++i) {
      const bool plain = i % 3 != 2;
      if (i >= distinct || plain != (group == "plain")) continue;
      expected += (first ? "" : ",") + dump(core::write_slice_meta(metas[i]));
      first = false;
    }
    expected += "]}";
  }
  expected += "]}";

  const auto manager = preferences_manager();
  // The clock matches the context's, so usage is computed the same way on both sides.
  const auto t = transform_discovery(result, registry(), manager, {}, [] { return at(86'400); });
  ASSERT_TRUE(t) << t.error().message;
  EXPECT_GT(t->answer.blocks().size(), 1u);
  // EXPECT_TRUE on the comparison keeps a failure from printing both large texts.
  EXPECT_TRUE(t->answer.str() == expected);
}

// A message the conversion stops with.
template <class F>
std::string invariant_of(F&& f) {
  // Only BrokenInvariant is caught; any other exception propagates and fails the test.
  try {
    f();
  } catch (const BrokenInvariant& e) {
    return e.what();
  }
  return "(no broken invariant)";
}

TEST(Transformer, ResultsTheCoreNeverGivesAreBrokenInvariants) {
  const std::vector metas{meta("a")};
  const auto c = context(metas);
  // test/unknown is not in the small registry.
  EXPECT_EQ(invariant_of([&] { (void)transformer::from_core(c, core::Service(registered("test/unknown"))); }),
            "Expected known service id");
  // No e-mail address and no user name.
  EXPECT_EQ(invariant_of([&] { (void)transformer::from_core(c, account({}, {})); }),
            "Valid account must have at least one identifier");

  core::VantoryDiscovery result;
  // Source id 5 names no bootstrapped source, since none are passed.
  result.collect_errors.push_back(core::Join{{5, "task was cancelled"}});
  const auto manager = preferences_manager();
  EXPECT_EQ(invariant_of([&] { (void)transform_discovery(result, registry(), manager, {}); }),
            "Expected valid resolveable source id");
}

core::BootstrappedDataSource source(std::uint64_t id, std::string_view data_source) {
  // A data source that does not read fails the test here, with the reader's message.
  auto read = core::read_data_source(json(data_source));
  EXPECT_TRUE(read) << read.error().to_string();
  return {std::move(read).value(), id};
}

// Searched for in the stored errors to show that the password is gone.
constexpr std::string_view planted_password = "pl4nted-Secret";

std::string email_source_json(std::string_view password) {
  return R"~({"type":"email_inbox","config":{"imap_config":{"host":"imap.example","port":993,"username":"me",)~"
         R"~("password":")~" +
         std::string(password) + R"~(","tls_mode":"tls_implicit"},"include_trash":false,"use_llm":true}})~";
}
constexpr std::string_view browser_source_json =
    R"~({"type":"browser_history","config":{"browser_profiles":[{"browser":"chromium","profile":{"name":"Work","id":"Profile 1","is_default":false}}]}})~";

core::VantoryCollectElementError email_element_error(std::uint64_t id, std::uint32_t uid) {
  namespace e = core::data_source::email_inbox;
  // An e-mail element error for message uid on source id.
  return {id, core::data_source::CollectElementFailure<e::Adapter>{e::NoBody{uid}}};
}

// Source 1's element errors keep their relative order (7 then 9) even though source 2's error lies
// between them. Source 3 has no errors and gets no group, so there are two groups.
TEST(DiscoveryErrors, ErrorsAreGroupedPerSourceInTheRunsOrderWithTheImapPasswordEmptied) {
  namespace bh = core::data_source::browser_history;
  core::VantoryDiscovery result;
  result.element_errors.push_back(email_element_error(1, 7));
  result.element_errors.push_back(
      {2, core::data_source::CollectElementFailure<bh::Adapter>{bh::UrlWithoutDomain{
              {"http://192.168.1.1/", {browser_history::Browser::chromium, {"Work", "Profile 1", false}}}}}});
  result.element_errors.push_back(email_element_error(1, 9));
  result.collect_errors.push_back(core::Join{{1, "task was cancelled"}});
  const auto manager = preferences_manager();
  Transformed t = transform_discovery(result, registry(), manager,
                                      {source(1, email_source_json(planted_password)), source(2, browser_source_json),
                                       source(3, email_source_json("never-in-error"))})
                      .value();

  ASSERT_EQ(t.errors.size(), 2u);
  EXPECT_EQ(
      text_of(t.errors[0]),
      R"~({"data_source":)~" + email_source_json("") +
          R"~(,"collect_element_errors":[{"source_id":1,"reason":{"type":"data_source_email_inbox",)~"
          R"~("details":{"type":"no_body","details":7}}},{"source_id":1,"reason":{"type":"data_source_email_inbox",)~"
          R"~("details":{"type":"no_body","details":9}}}],)~"
          R"~("collect_errors":[{"type":"join","details":{"source_id":1,"reason":"task was cancelled"}}]})~");
  EXPECT_EQ(text_of(t.errors[1]),
            R"~({"data_source":)~" + std::string(browser_source_json) +
                R"~(,"collect_element_errors":[{"source_id":2,"reason":{"type":"data_source_browser_history",)~"
                R"~("details":{"type":"url_without_domain","details":{"url":"http://192.168.1.1/","profile":)~"
                R"~({"browser":"chromium","profile":{"name":"Work","id":"Profile 1","is_default":false}}}}}}],)~"
                R"~("collect_errors":[]})~");

  // An empty store answers null, as does a store set to an empty list.
  DiscoveryErrorsStore store;
  EXPECT_EQ(store.errors_json().value().str(), "null");
  store.set_errors(std::move(t.errors));
  const std::string stored = store.errors_json().value().str();
  // The stored text holds no trace of the planted password.
  EXPECT_EQ(stored.find(planted_password), std::string::npos) << stored;
  EXPECT_EQ(json(stored).as_array().size(), 2u);
  store.set_errors({});
  EXPECT_EQ(store.errors_json().value().str(), "null");
}

// Redacting a browser or password-manager source leaves its JSON unchanged; an e-mail source gets
// the password "" and nothing else changes.
TEST(DiscoveryErrors, OnlyAnEmailSourceLosesItsPassword) {
  for (const std::string& text :
       {std::string(browser_source_json),
        std::string(R"~({"type":"password_manager","config":{"export_file":{"type":)~"
                    R"~("keepass_xc","details":{"path":"/x/password.csv"}},"delete_afterwards":true}})~")}) {
    EXPECT_EQ(dump(core::write_data_source(redact_data_source(source(1, text).data_source))), text);
  }
  EXPECT_EQ(dump(core::write_data_source(redact_data_source(source(1, email_source_json("pw")).data_source))),
            email_source_json(""));
}

}  // namespace
}  // namespace vantory::app::discovery
