/*
 * Checks how the IMAP connection settings and the error types map to JSON, and how address lists
 * flatten into raw addresses. Settings read from an object with keys in any order and unknown keys
 * ignored, or from a five-element array whose last item is the TLS mode as a one-key object. They
 * are written back as an object in field order. Read errors must name the problem without
 * repeating the text that failed.
 */
#include <gtest/gtest.h>

#include "vantory/email_inbox/email_slice.h"
#include "vantory/email_inbox/imap/error.h"
#include "vantory/email_inbox/imap/fetch/error.h"
#include "vantory/email_inbox/imap_config.h"
#include "vantory/email_inbox/llm/error.h"

namespace vantory::email_inbox {
namespace {

namespace json = util::json;

// Turns a read into one string so the tables can compare success and failure alike: "<ok>" on
// success, otherwise the bare error message with no position.
std::string read_error(std::string_view text) {
  auto r = json::read_text<ImapConfig>(text);
  return r ? "<ok>" : r.error().message();
}

TEST(ImapConfigJson, ReadsObjectAndArrayForms) {
  const ImapConfig expected{"imap.example.org", 993, "me", "s3cret", TlsMode::tls_implicit};
  EXPECT_EQ(
      json::read_text<ImapConfig>(
          R"({"tls_mode":"tls_implicit","password":"s3cret","username":"me","port":993,"host":"imap.example.org","x":1})")
          .value(),
      expected);
  EXPECT_EQ(json::read_text<ImapConfig>(R"(["imap.example.org",993,"me","s3cret",{"tls_implicit":null}])").value(),
            expected);
  EXPECT_EQ(json::to_text(expected).value(),
            R"({"host":"imap.example.org","port":993,"username":"me","password":"s3cret","tls_mode":"tls_implicit"})");
  EXPECT_EQ(
      json::read_text<ImapConfig>(R"({"host":"h","port":1,"username":"u","password":"","tls_mode":"plain"})")->password,
      "");
}

TEST(ImapConfigJson, RefusesWithoutQuotingThePassword) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The port must fit a u16, so 65536 fails where 993 reads. Where the secret sits in the port or
  // the TLS mode, the message gives only the type, or the first three characters of the variant
  // followed by an ellipsis. Duplicate keys are refused rather than letting one value win.
  const Case cases[] = {
      {R"({"host":"h","port":1,"username":"u","password":"p"})", "missing field `tls_mode`"},
      {R"({"host":"h","port":65536,"username":"u","password":"p","tls_mode":"plain"})",
       "invalid value: integer `65536`, expected u16"},
      {R"({"host":"h","port":1,"username":"u","password":"p","tls_mode":"starttls"})",
       "unknown variant `starttls`, expected `plain` or `tls_implicit`"},
      {R"({"host":"h","port":1,"username":"u","password":"p","password":"q","tls_mode":"plain"})",
       "duplicate field `password`"},
      // A password in the wrong place must not reach the message.
      {R"({"host":"h","port":"hunter2","username":"u","password":"p","tls_mode":"plain"})",
       "invalid type: string, expected u16"},
      {R"({"host":"h","port":1,"username":"u","password":"p","tls_mode":"hunter2 secret"})",
       "unknown variant `hun\u2026`, expected `plain` or `tls_implicit`"},
      {R"(["h",1,"u","p"])", "invalid length 4, expected struct ImapConfig with 5 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text;
}

// Errors are written as an object with a snake_case "type". When the variant carries data, a
// "details" member holds it and may nest the same shape. Unit variants such as invalid_credentials
// and closed have no details. An absent reason is written as null, and a header field is written
// by its header name.
TEST(ImapErrorsJson, WritesTheDocumentedShapes) {
  using namespace imap;
  using namespace imap::fetch;
  EXPECT_EQ(json::to_text(ConnectError{InvalidCredentials{}}).value(), R"({"type":"invalid_credentials"})");
  EXPECT_EQ(json::to_text(ConnectError{ImapProtocol{Closed{}}}).value(),
            R"({"type":"imap_protocol","details":{"type":"closed"}})");
  EXPECT_EQ(json::to_text(ConnectError{AddressNotResolved{{"nowhere:993", std::nullopt}}}).value(),
            R"({"type":"address_not_resolved","details":{"address":"nowhere:993","reason":null}})");
  EXPECT_EQ(json::to_text(ProcessMessageError{ExtractSlice{{17, MissingHeader{HeaderField::date}}}}).value(),
            R"({"type":"extract_slice","details":{"uid":17,"reason":{"type":"missing_header","details":"Date"}}})");
  EXPECT_EQ(
      json::to_text(LogoutError{ImapProtocol{Command{{"LOGOUT", "connection reset"}}}}).value(),
      R"({"type":"imap_protocol","details":{"type":"command","details":{"command":"LOGOUT","reason":"connection reset"}}})");
  EXPECT_EQ(json::to_text(ExtractSliceError{AddressParse{{{"a@", "b"}, "bad"}}}).value(),
            R"({"type":"address_parse","details":{"addresses":["a@","b"],"reason":"bad"}})");
  EXPECT_EQ(json::to_text(llm::LLMClassificationError{llm::Llm{::vantory::llm::Generation{"no"}}}).value(),
            R"({"type":"llm","details":{"type":"generation","details":"no"}})");
}

TEST(EmailSlice, RawAddressesFlattenGroups) {
  const std::vector<AddressInfo> list{
      SingleAddress{"a@x.org", "A"},
      GroupAddress{"team", {SingleAddress{"b@x.org", std::nullopt}, SingleAddress{"a@x.org", std::nullopt}}},
      GroupAddress{"empty", {}},
  };
  const auto raw = extract_raw_addresses(list);
  ASSERT_EQ(raw.size(), 3u);
  EXPECT_EQ(raw[0], "a@x.org");
  EXPECT_EQ(raw[1], "b@x.org");
  EXPECT_EQ(raw[2], "a@x.org");
}

}  // namespace
}  // namespace vantory::email_inbox
