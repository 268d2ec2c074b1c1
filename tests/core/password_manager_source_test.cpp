#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "data_source/password_manager/row.h"
#include "temp_dir.h"
#include "vantory/core/discover.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core {
namespace {

namespace fs = std::filesystem;
namespace pm = ::vantory::password_manager;
namespace ds = data_source;
namespace json = util::json;

using ::vantory::testing::TempDir;

pm::ExportSlice row(std::optional<std::string> user, std::optional<std::string> email, std::optional<std::string> url,
                    std::optional<std::string> name, pm::Origin origin = pm::Origin::explicit_) {
  pm::ExportSlice r;
  if (user) r.username = pm::ExportValue<std::string>{*user, origin};
  if (email) r.email = pm::ExportValue<std::string>{*email, origin};
  if (url) r.service.url = url::Url::parse(*url).value();
  r.service.name = std::move(name);
  return r;
}

const pm::ExportFile apple{pm::ExportFormat::apple_passwords, "/exports/a.csv"};

TEST(PasswordManagerSource, ExtractsSlicesAndHints) {
  struct Case {
    pm::ExportSlice row;
    std::string expected;  // the slice's hint and meta, or the element error as JSON
  };
  auto describe = [](const Result<AccountSlice, ds::password_manager::CollectElementError>& r) -> std::string {
    if (!r) return json::to_text(r.error()).value();
    const AccountSlice& s = *r;
    std::string out = s.service_hint.is_domain() ? "domain " + s.service_hint.domain().name +
                                                       (s.service_hint.domain().include_subdomains ? "+" : "")
                                                 : "name " + s.service_hint.name();
    out += " | " + write_slice_meta(s.meta).value().dump();
    if (s.email) out += " | email " + s.email->value + " " + std::to_string(s.email->confidence);
    if (s.username) out += " | user " + s.username->value + " " + std::to_string(s.username->confidence);
    return out;
  };
  const std::string meta_prefix =
      R"({"type":"password_manager","meta":{"export":{"type":"apple_passwords","details":"/exports/a.csv"},)";
  const Case cases[] = {
      {row("octo", "octo@x.org", "https://Shop.Example.co.uk/login?x#y", "Shop"),
       "domain shop.example.co.uk+ | " + meta_prefix +
           R"("service":"Shop","identity":"octo"}} | email octo@x.org 255 | user octo 255)"},
      {row({}, "me@x.org", "https://example.org", {}, pm::Origin::inferred),
       "domain example.org+ | " + meta_prefix +
           R"("service":"https://example.org/","identity":"me@x.org"}} | email me@x.org 100)"},
      {row("admin", {}, "http://192.168.0.1/", "Router"),
       "name Router | " + meta_prefix + R"("service":"Router","identity":"admin"}} | user admin 255)"},
      {row("admin", {}, "http://192.168.0.1/", {}), R"({"type":"no_service_hint","details":{"identity":"admin"}})"},
      {row({}, {}, {}, {}), R"({"type":"no_service_hint","details":{"identity":null}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(ds::password_manager::extract_element(c.row, apple)), c.expected);

  pm::ExportSlice keepass = row("octo", {}, "https://a.org", {});
  keepass.last_used = pm::ExportValue<util::DateTime>{util::DateTime::from_unix(5).value(), pm::Origin::inferred};
  const auto slice = ds::password_manager::extract_element(keepass, apple);
  ASSERT_TRUE(slice);
  EXPECT_EQ(slice->last_use->confidence, 100);
}

TEST(PasswordManagerSource, BootstrapRecognisesTheConfiguredFormat) {
  TempDir dir;
  const auto apple_path = dir.write("a.csv", "Title,URL,Username,Password,Notes,OTPAuth\n");
  const auto text_path = dir.write("a.txt", "Title,URL,Username,Password,Notes,OTPAuth\n");
  auto check = [](pm::ExportFile file) {
    auto r = ds::password_manager::Adapter::bootstrap(ds::password_manager::Config{std::move(file), false});
    return r ? std::string("<ok>") : json::to_text(r.error()).value();
  };
  EXPECT_EQ(check({pm::ExportFormat::apple_passwords, apple_path}), "<ok>");
  EXPECT_EQ(check({pm::ExportFormat::apple_passwords, apple_path.parent_path() / "." / "a.csv"}), "<ok>");
  EXPECT_EQ(check({pm::ExportFormat::keepass_xc, apple_path}),
            R"({"type":"mismatched_format","details":{"expected":{"type":"keepass_xc","details":")" +
                apple_path.string() + R"("},"found":{"type":"apple_passwords","details":")" + apple_path.string() +
                R"("}}})");
  EXPECT_EQ(check({pm::ExportFormat::apple_passwords, text_path}), R"({"type":"unknown_format"})");
  EXPECT_EQ(check({pm::ExportFormat::apple_passwords, dir.write("gone.csv", "")}), R"({"type":"unknown_format"})");
}

std::string account_text(const Account& a, const VantoryDiscovery& d) {
  std::string out;
  if (const auto* r = std::get_if<RegisteredService>(&a.service.value)) {
    out = r->id;
  } else {
    const auto& h = std::get<ServiceHint>(a.service.value);
    out = h.is_domain() ? h.domain().name : h.name();
  }
  for (const auto& e : a.emails) out += " email:" + e.value.value + "/" + std::to_string(e.confidence);
  for (const auto& u : a.usernames) out += " user:" + u.value.value + "/" + std::to_string(u.confidence);
  if (a.usage)
    out += " last:" + a.usage->last_use.instant.to_rfc3339_z() + "/" + std::to_string(a.usage->last_use.confidence);
  (void)d;
  return out;
}

TEST(PasswordManagerSource, DiscoversBothFormatsEndToEnd) {
  TempDir dir;
  const auto apple_path = dir.write("apple.csv",
                                    "Title,URL,Username,Password,Notes,OTPAuth\n"
                                    "GitHub,https://github.com/login,octo,pw,,\n"
                                    "Example (alice@example.org),,,,,\n"
                                    "Broken,,,,,\n"
                                    "Router,http://192.168.0.1/,admin,pw,,\n");
  const auto keepass_path = dir.write(
      "keepass.csv",
      "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\",\"Last Modified\",\"Created\"\n"
      "\"Root\",\"GitHub\",\"octo@users.example\",\"pw\",\"https://github.com\",\"\",\"\",\"0\",\"2024-05-01T10:00:00Z\",\"2024-01-01T00:00:00Z\"\n"
      "\"Root\",\"Mail\",\"octo\",\"pw\",\"https://mail.example.org/\",\"multi\nline \"\"note\"\"\",\"\",\"0\",\"2024-05-02T12:00:00+02:00\",\"\"\n"
      "\"Root\",\"NoUrl\",\"bob\",\"pw\",\"\",\"\",\"\",\"0\",\"2024-05-01T10:00:00Z\",\"\"\n");

  auto registry = load_service_registry(embedded_service_registry_document()).value();
  std::vector<BootstrappedDataSource> sources{
      {ds::password_manager::Config{{pm::ExportFormat::apple_passwords, apple_path}, false}, 1},
      {ds::password_manager::Config{{pm::ExportFormat::keepass_xc, keepass_path}, true}, 2},
  };
  auto [tx, rx] = runtime::Channel<ProgressEvent>::bounded(20);
  std::vector<ProgressEvent> events;
  std::thread consumer([&, rx = std::move(rx)]() mutable {
    while (auto e = rx.recv()) events.push_back(*e);
  });
  auto result = discover_online_accounts(std::move(sources), {}, std::move(tx), registry);
  consumer.join();
  ASSERT_TRUE(result);
  const VantoryDiscovery& d = *result;

  std::vector<std::string> accounts;
  for (const Account& a : d.accounts) accounts.push_back(account_text(a, d));
  std::sort(accounts.begin(), accounts.end());
  EXPECT_EQ(accounts, (std::vector<std::string>{
                          "com/github email:octo@users.example/255 last:2024-05-01T10:00:00Z/100",
                          "com/github user:octo/255",
                          "example email:alice@example.org/100",
                          "mail.example.org user:octo/255 last:2024-05-02T10:00:00Z/100",
                      }));
  std::vector<std::string> errors;
  for (const auto& e : d.element_errors) errors.push_back(json::to_text(e).value());
  EXPECT_EQ(
      errors,
      (std::vector<std::string>{
          R"({"source_id":1,"reason":{"type":"data_source_password_manager","details":{"type":"parse_element","details":{"type":"apple_passwords","details":{"type":"missing_url","details":{"element_title":"Broken"}}}}}})",
          R"({"source_id":1,"reason":{"type":"data_source_password_manager","details":{"type":"no_service_hint","details":{"identity":"admin"}}}})",
          R"({"source_id":2,"reason":{"type":"data_source_password_manager","details":{"type":"parse_element","details":{"type":"keepass_xc","details":{"type":"missing_url","details":{"element_title":"NoUrl"}}}}}})",
      }));
  EXPECT_TRUE(d.collect_errors.empty());
  EXPECT_EQ(d.slice_metas.size(), 4u);
  // Estimates: 4 rows and 3 (the note spans two lines of one row), so the
  // collect stage's progress ends at its total.
  ASSERT_GT(events.size(), 3u);
  EXPECT_EQ(events[3], (ProgressEvent{TaskType::collect, 7, 0}));
  const auto last_collect = std::find_if(events.rbegin(), events.rend(),
                                         [](const ProgressEvent& e) { return e.task_type == TaskType::collect; });
  EXPECT_EQ(*last_collect, (ProgressEvent{TaskType::collect, 7, 7}));
  // The KeePassXC export was read completely and asked to be removed.
  EXPECT_TRUE(fs::exists(apple_path));
  EXPECT_FALSE(fs::exists(keepass_path));
}

TEST(PasswordManagerSource, AMissingExportEndsTheRunAtTheEstimate) {
  std::vector<BootstrappedDataSource> sources{
      {ds::password_manager::Config{{pm::ExportFormat::keepass_xc, "/nonexistent/k.csv"}, false}, 9}};
  auto result = discover_online_accounts(std::move(sources), {}, ProgressSender{}, std::make_shared<ServiceRegistry>());
  ASSERT_FALSE(result);
  EXPECT_EQ(
      json::to_text(result.error()).value(),
      R"js({"type":"estimate_task_size","details":{"source_id":9,"reason":{"type":"data_source_password_manager","details":{"type":"parse_file","details":{"type":"keepass_xc","details":{"type":"not_found","details":"No such file or directory (os error 2)"}}}}}})js");
}

}  // namespace
}  // namespace vantory::core
