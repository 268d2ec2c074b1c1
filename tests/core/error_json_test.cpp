#include <gtest/gtest.h>

#include "vantory/browser_history/listing.h"
#include "vantory/core/error.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core {
namespace {

namespace json = util::json;
namespace bh = ::vantory::browser_history;
namespace pm = ::vantory::password_manager;
namespace ds = data_source;

std::string text(const auto& error) { return json::to_text(error).value(); }

const bh::Profile chromium_profile{bh::Browser::chromium, {"Person 1", "Default", true}};
const std::string chromium_profile_json =
    R"({"browser":"chromium","profile":{"name":"Person 1","id":"Default","is_default":true}})";

TEST(ErrorJson, RunErrors) {
  EXPECT_EQ(text(VantoryCollectError{Join{{7, "task was cancelled"}}}),
            R"({"type":"join","details":{"source_id":7,"reason":"task was cancelled"}})");
  EXPECT_EQ(
      text(VantoryCollectError{
          Collection{{3, ds::CollectFailure<ds::browser_history::Adapter>{ds::browser_history::Join{}}}}}),
      R"({"type":"collection","details":{"source_id":3,"reason":{"type":"data_source_browser_history","details":{"type":"join"}}}})");
  EXPECT_EQ(
      text(VantoryCollectElementError{2,
                                      ds::CollectElementFailure<ds::password_manager::Adapter>{
                                          ds::password_manager::NoServiceHint{{std::nullopt}}}}),
      R"({"source_id":2,"reason":{"type":"data_source_password_manager","details":{"type":"no_service_hint","details":{"identity":null}}}})");
  EXPECT_EQ(
      text(VantoryDiscoverError{EstimateTaskSize{
          {18446744073709551615ull,
           ds::EstimateTaskSizeFailure<ds::password_manager::Adapter>{ds::password_manager::ParseFile{
               pm::KeePassXcFileError{pm::FileNotFound{"No such file or directory (os error 2)"}}}}}}}),
      R"js({"type":"estimate_task_size","details":{"source_id":18446744073709551615,"reason":{"type":"data_source_password_manager","details":{"type":"parse_file","details":{"type":"keepass_xc","details":{"type":"not_found","details":"No such file or directory (os error 2)"}}}}}})js");
}

TEST(ErrorJson, BrowserHistoryErrorsNestOuterFirst) {
  const bh::BrowserCollectHistoryError reason{
      bh::Browser::chromium, bh::SqliteFailure{bh::sqlite::LockSafe{
                                 bh::sqlite::lock_safe::PermissionDenied{"Permission denied (os error 13)"}}}};
  EXPECT_EQ(
      text(VantoryCollectError{
          Collection{{4, ds::CollectFailure<ds::browser_history::Adapter>{ds::browser_history::CollectHistory{
                             {reason, chromium_profile}}}}}}),
      R"js({"type":"collection","details":{"source_id":4,"reason":{"type":"data_source_browser_history","details":{"type":"collect_history","details":{"reason":{"type":"chromium","details":{"type":"sqlite","details":{"type":"lock_safe","details":{"type":"permission_denied","details":"Permission denied (os error 13)"}}}},"profile":)js" +
          chromium_profile_json + "}}}}}");

  EXPECT_EQ(text(bh::BrowserGetProfilesError{bh::Browser::firefox,
                                             bh::firefox::GetProfilesError{bh::firefox::MissingProfilesDatabase{}}}),
            R"({"type":"firefox","details":{"type":"missing_profiles_database"}})");
  EXPECT_EQ(
      text(bh::BrowserGetProfilesError{bh::Browser::chrome, bh::chromium::GetProfilesError{bh::PermissionDenied{}}}),
      R"({"type":"chrome","details":{"type":"permission_denied"}})");
  EXPECT_EQ(text(bh::BrowserCountHistoryError{bh::Browser::edge, bh::SqliteFailure{bh::sqlite::ConnectionClosed{}}}),
            R"({"type":"edge","details":{"type":"sqlite","details":{"type":"connection_closed"}}})");
  EXPECT_EQ(
      text(ds::browser_history::CollectElementError{
          ds::browser_history::UrlWithoutDomain{{"http://127.0.0.1/", chromium_profile}}}),
      R"({"type":"url_without_domain","details":{"url":"http://127.0.0.1/","profile":)" + chromium_profile_json + "}}");
  EXPECT_EQ(text(ds::browser_history::BootstrapError{ds::browser_history::Join{}}), R"({"type":"join"})");
  EXPECT_EQ(text(ds::browser_history::EstimateTaskSizeError{ds::browser_history::Join{}}), R"({"type":"join"})");

  // A path that is not UTF-8 cannot be written.
  const bh::sqlite::Error missing{bh::sqlite::LockSafe{bh::sqlite::lock_safe::MissingFileName{"/tmp/\xfe"}}};
  EXPECT_EQ(json::to_text(missing).error().message, "path contains invalid UTF-8 characters");
}

TEST(ErrorJson, PasswordManagerErrors) {
  EXPECT_EQ(text(ds::password_manager::BootstrapError{ds::password_manager::UnknownFormat{}}),
            R"({"type":"unknown_format"})");
  EXPECT_EQ(
      text(ds::password_manager::BootstrapError{ds::password_manager::MismatchedFormat{
          {{pm::ExportFormat::apple_passwords, "/a.csv"}, {pm::ExportFormat::keepass_xc, "/a.csv"}}}}),
      R"({"type":"mismatched_format","details":{"expected":{"type":"apple_passwords","details":"/a.csv"},"found":{"type":"keepass_xc","details":"/a.csv"}}})");
  EXPECT_EQ(
      text(ds::password_manager::CollectElementError{ds::password_manager::ParseElement{
          pm::KeePassXcElementError{pm::InvalidUrl{{"Title", "invalid domain character"}}}}}),
      R"({"type":"parse_element","details":{"type":"keepass_xc","details":{"type":"invalid_url","details":{"element_title":"Title","reason":"invalid domain character"}}}})");
  EXPECT_EQ(text(ds::password_manager::CollectElementError{
                ds::password_manager::ParseElement{pm::ApplePasswordsElementError{pm::MissingTitle{}}}}),
            R"({"type":"parse_element","details":{"type":"apple_passwords","details":{"type":"missing_title"}}})");
}

TEST(ErrorJson, EmailErrors) {
  EXPECT_EQ(text(ds::email_inbox::CollectElementError{ds::email_inbox::LlmNotAvailable{llm::availability()}}),
            R"({"type":"llm_not_available","details":"device_not_eligible"})");
  EXPECT_EQ(text(ds::email_inbox::CollectElementError{ds::email_inbox::NoBody{42}}),
            R"({"type":"no_body","details":42})");
  EXPECT_EQ(
      text(ds::BootstrapFailure<ds::email_inbox::Adapter>{
          ds::email_inbox::ImapConnect{email_inbox::imap::InvalidCredentials{}}}),
      R"({"type":"data_source_email_inbox","details":{"type":"imap_connect","details":{"type":"invalid_credentials"}}})");
}

}  // namespace
}  // namespace vantory::core
