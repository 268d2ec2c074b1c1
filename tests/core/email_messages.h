// Messages as the e-mail source reads them, built up by the rows of a
// test's table, and what a discovery's answer may take of them: shared by
// the source's tests and those of what many messages add together.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "answer_allowance.h"
#include "data_source/email_inbox/slice.h"
#include "vantory/core/service_registry.h"
#include "vantory/email_inbox/email_slice.h"

namespace vantory::core::testing {

namespace ei = ::vantory::email_inbox;
namespace ds = data_source;
using ei::HeaderField;
using ei::SingleAddress;

inline const util::DateTime sent_at = util::DateTime::from_unix(1'704'103'200).value();  // 2024-01-01T10:00:00Z

// A message built up by the rows of a table; its header texts are what the
// score reads, its address lists what the slices are made of.
struct Message {
  ei::EmailSlice slice;

  Message() {
    slice.uid = 7;
    slice.mailbox = "INBOX";
    slice.date = sent_at;
  }
  Message& from(std::vector<std::string> addresses) {
    for (std::string& a : addresses) {
      slice.headers[HeaderField::from].push_back(a);
      slice.from.push_back(SingleAddress{std::move(a), std::nullopt});
    }
    return *this;
  }
  Message& to(std::vector<ei::AddressInfo> entries) {
    slice.to = std::move(entries);
    return *this;
  }
  Message& header(HeaderField field, std::string value = "x") {
    slice.headers[field].push_back(std::move(value));
    return *this;
  }
  Message& flag(ei::MessageFlag f) {
    slice.flags.insert(f);
    return *this;
  }
  Message& body(std::string text) {
    slice.body = std::move(text);
    return *this;
  }
};

inline SingleAddress a(std::string address) { return SingleAddress{std::move(address), std::nullopt}; }

// Signs that add up to the scores the rows need: Reply-To 25, a keyword in
// the sender's local part 15, a subject of two words 10, one recipient 20,
// bulk headers 3 (one), 6 (two), 7 (three), 9 (four).
inline Message reply_to(Message m) { return std::move(m.header(HeaderField::reply_to, "other@elsewhere.example")); }
inline Message subject(Message m) { return std::move(m.header(HeaderField::subject, "Your account")); }
inline Message bulk(Message m, int n) {
  const HeaderField fields[] = {HeaderField::x_feedback_id, HeaderField::auto_submitted, HeaderField::list_help,
                                HeaderField::list_id};
  for (int i = 0; i < n; ++i) m.header(fields[i]);
  return m;
}

inline const ds::email_inbox::Config config{
    {"imap.mail.example", 993, "me", "pw", ei::TlsMode::tls_implicit}, false, false};
inline ds::email_inbox::Config with(bool include_trash, bool use_llm) {
  ds::email_inbox::Config c = config;
  c.include_trash = include_trash;
  c.use_llm = use_llm;
  return c;
}

using Outcomes = std::vector<Result<AccountSlice, ds::email_inbox::CollectElementError>>;

// The registry the program ships with.
inline std::shared_ptr<const ServiceRegistry> shipped_registry() {
  static const std::shared_ptr<const ServiceRegistry> registry =
      load_service_registry(embedded_service_registry_document()).value();
  return registry;
}

// What a discovery's answer may take, and one source drawing on it.
struct Answer {
  AnswerAllowance allowance;
  AnswerAllowance::Source source{allowance};
  explicit Answer(std::shared_ptr<const ServiceRegistry> registry = shipped_registry())
      : allowance(std::move(registry)) {}

  Outcomes extract(ei::EmailSlice message, const ds::email_inbox::Config& c = config) {
    return ds::email_inbox::extract_elements(std::move(message), c, source);
  }
};

}  // namespace vantory::core::testing
