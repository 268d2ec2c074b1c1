// Discoveries over a real Dovecot on 127.0.0.1, mailboxes written as
// Maildir by the test: a fixture inbox with a message for every scoring rule
// gives exactly the accounts it holds, and the server, seen through a
// recording proxy, is asked for batches of at most 200 UIDs and never for a
// change. Skipped where Dovecot is not installed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "dovecot_peer.h"
#include "dovecot_suite.h"
#include "recording_proxy.h"
#include "vantory/core/discover.h"
#include "vantory/util/json/mapping.h"
#include "watchdog.h"

namespace vantory::core {
namespace {

namespace ei = ::vantory::email_inbox;
namespace ds = data_source;
namespace fs = std::filesystem;
namespace json = util::json;
using ei::testing::DovecotPeer;
using ei::testing::MaildirFolder;
using ei::testing::MaildirMessage;
using ei::testing::RecordingProxy;

std::string mail(std::string_view headers) { return std::string(headers) + "\r\nHello\r\n"; }

// One message per rule the score knows, and the mail a discovery skips.
// Scores: Reply-To 25, a keyword in the sender's local part 15, bulk
// headers 3 to 21, a subject of several words 10, one recipient 20.
MaildirFolder inbox() {
  return {"INBOX",
          {
              // 1: keyword, subject, one recipient: 45.
              {"", mail("Date: Tue, 2 Jan 2024 09:00:00 +0100\r\nFrom: GitHub <noreply@github.com>\r\n"
                        "To: me@example.org\r\nSubject: [GitHub] A new sign-in\r\n")},
              // 2: a newsletter from a subdomain, three bulk headers: 52, no last use.
              {"", mail("Date: Tue, 2 Jan 2024 10:00:00 +0000\r\nFrom: Spotify <info@em.spotify.com>\r\n"
                        "To: me@example.org\r\nSubject: New music Friday\r\nList-Unsubscribe: <https://x.example/u>\r\n"
                        "List-Unsubscribe-Post: List-Unsubscribe=One-Click\r\nList-Id: <news.spotify.com>\r\n")},
              // 3: Reply-To elsewhere: 55.
              {"", mail("Date: Wed, 3 Jan 2024 08:00:00 +0000\r\nFrom: Dropbox <team@dropbox.com>\r\n"
                        "Reply-To: Dropbox Support <help@dropbox.com>\r\nTo: me@example.org\r\n"
                        "Subject: Your storage is full\r\n")},
              // 4: personal mail: 30.
              {"", mail("Date: Wed, 3 Jan 2024 12:00:00 +0000\r\nFrom: Bob <bob@friends.example>\r\n"
                        "To: me@example.org\r\nSubject: Lunch tomorrow?\r\n")},
              // 5: 42, one short of the threshold.
              {"", mail("Date: Wed, 3 Jan 2024 13:00:00 +0000\r\nFrom: Netflix <info@netflix.com>\r\n"
                        "To: me@example.org\r\nSubject: Hi\r\nX-Feedback-ID: 1\r\nAuto-Submitted: auto-generated\r\n"
                        "List-Help: <mailto:help@netflix.com>\r\n")},
              // 6: 43 to two recipients: a slice each.
              {"", mail("Date: Thu, 4 Jan 2024 12:00:00 +0000\r\nFrom: Amazon <account-update@amazon.com>\r\n"
                        "Reply-To: Amazon <cs-reply@amazon.com>\r\nTo: me@example.org, partner@example.org\r\n"
                        "Subject: Security\r\nX-Amazon-Mail-Relay-Type: notification\r\n")},
              // 7: a group counts as one recipient and gives each member: 61.
              {"", mail("Date: Thu, 4 Jan 2024 13:00:00 +0000\r\nFrom: GitHub <notifications@github.com>\r\n"
                        "Reply-To: GitHub <reply+abc@reply.github.com>\r\n"
                        "To: Team: dev1@example.org, dev2@example.org;\r\nSubject: Build failed on main\r\n"
                        "List-Id: <ci.github.com>\r\nList-Unsubscribe: <https://github.com/u>\r\n")},
              // 8 to 10: a draft, an answered and a deleted message score 0.
              {"D", mail("Date: Thu, 4 Jan 2024 14:00:00 +0000\r\nFrom: PayPal <noreply@paypal.com>\r\n"
                         "To: me@example.org\r\nSubject: Receipt for your payment\r\n")},
              {"R", mail("Date: Thu, 4 Jan 2024 15:00:00 +0000\r\nFrom: PayPal <service@paypal.com>\r\n"
                         "To: me@example.org\r\nSubject: Your payment was sent\r\n")},
              {"T", mail("Date: Thu, 4 Jan 2024 16:00:00 +0000\r\nFrom: eBay <ebay@ebay.com>\r\n"
                         "Reply-To: eBay <help@ebay.com>\r\nTo: me@example.org\r\nSubject: Your item sold\r\n")},
              // 11: an encoded sender name and subject: 45.
              {"", mail("Date: Fri, 5 Jan 2024 08:30:00 +0000\r\n"
                        "From: =?UTF-8?Q?Zalando_Team?= <info@zalando.de>\r\nTo: me@example.org\r\n"
                        "Subject: =?UTF-8?B?SWhyZSBCZXN0ZWxsdW5n?=\r\n")},
              // 12, 13: no Date, no From.
              {"", mail("From: GitHub <noreply@github.com>\r\nTo: me@example.org\r\nSubject: No date\r\n")},
              {"", mail("Date: Fri, 5 Jan 2024 09:00:00 +0000\r\nTo: me@example.org\r\nSubject: No sender\r\n")},
              // 14: the sender's domain in capitals names the same service: 45.
              {"", mail("Date: Sat, 6 Jan 2024 07:00:00 +0000\r\nFrom: GitHub <noreply@GitHub.com>\r\n"
                        "To: me@example.org\r\nSubject: [GitHub] Please verify your device\r\n")},
              // 15: every bulk header: 21 + 15 + 10 + 20 = 66.
              {"", mail("Date: Sat, 6 Jan 2024 08:00:00 +0000\r\nFrom: Reddit <noreply@reddit.com>\r\n"
                        "To: me@example.org\r\nSubject: Trending today\r\nList-Unsubscribe: <https://r.example/u>\r\n"
                        "List-Unsubscribe-Post: List-Unsubscribe=One-Click\r\nList-Help: <https://r.example/h>\r\n"
                        "List-Id: <digest.reddit.com>\r\nAuto-Submitted: auto-generated\r\nX-Business-Group: b\r\n"
                        "X-Shop-App: s\r\nX-Notifications: n\r\nX-Feedback-ID: f\r\nX-Amazon-Mail-Relay-Type: r\r\n"
                        "X-Amazon-Metadata: m\r\nX-PPP-Message-ID: p\r\nX-PPP-Vhost: v\r\n")},
              // 16: no To: a slice without an address, 50.
              {"", mail("Date: Sun, 7 Jan 2024 09:00:00 +0000\r\nFrom: PayPal <service@paypal.com>\r\n"
                        "Reply-To: PayPal <help@paypal.com>\r\nSubject: Your receipt\r\n")},
          }};
}

// A message that would make an account wherever it is read.
MaildirFolder skipped(std::string name) {
  return {std::move(name),
          {{"", mail("Date: Mon, 8 Jan 2024 09:00:00 +0000\r\nFrom: Skipped <info@ebay.de>\r\nTo: me@example.org\r\n"
                     "Subject: Should not be read\r\n")}}};
}

// 450 messages of score 42: nothing without the language model, a request
// for each with it.
MaildirFolder doubtful(std::size_t count) {
  MaildirFolder f{"INBOX", {}};
  for (std::size_t i = 0; i < count; ++i) {
    f.messages.push_back({"", mail("Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nFrom: <info@shop.example>\r\n"
                                   "To: me@example.org\r\nSubject: Hi\r\nX-Feedback-ID: 1\r\n"
                                   "Auto-Submitted: auto-generated\r\nList-Id: <" +
                                   std::to_string(i) + ".x>\r\n")});
  }
  return f;
}

std::vector<ei::testing::MailUser> users() {
  return {
      {"me",
       "pw",
       {
           inbox(),
           // Its parent "Archive" exists only as a \Noselect name.
           {"Archive.2023",
            {{"", mail("Date: Mon, 1 Jan 2024 18:00:00 +0000\r\nFrom: Netflix <info@netflix.com>\r\n"
                       "To: me@example.org\r\nSubject: Your account\r\n")}}},
           skipped("Trash"),
           skipped("Junk"),
           skipped("Sent"),
           skipped("Drafts"),
           skipped("spam"),
       }},
      {"bulk", "pw", {doubtful(450)}},
  };
}

class EmailDovecot : public ei::testing::DovecotSuite<users, 120> {
 protected:
  static ds::email_inbox::Config config(std::string user, std::uint16_t port, bool use_llm = false,
                                        ei::TlsMode mode = ei::TlsMode::plain) {
    return {{"localhost", port, std::move(user), "pw", mode}, false, use_llm};
  }

  // The flags of every message file of a user: Maildir keeps them in the
  // name, after ":2,".
  static std::vector<std::string> flags_of(const std::string& user) {
    std::vector<std::string> flags;
    for (const auto& entry : fs::recursive_directory_iterator(peer_->maildir(user))) {
      const std::string name = entry.path().filename().string();
      if (entry.path().parent_path().filename() == "cur") flags.push_back(name.substr(name.find(":2,") + 3));
    }
    std::sort(flags.begin(), flags.end());
    return flags;
  }
};

std::string service_of(const Service& s) {
  if (const auto* r = std::get_if<RegisteredService>(&s)) return r->id;
  const ServiceHint& h = std::get<ServiceHint>(s);
  return h.is_domain() ? h.domain().name : h.name();
}

std::vector<std::string> accounts_of(const VantoryDiscovery& d) {
  std::vector<std::string> out;
  for (const Account& a : d.accounts) {
    std::string line = service_of(a.service.value);
    for (const auto& e : a.emails) line += " " + e.value.value + "/" + std::to_string(e.confidence);
    for (const auto& u : a.usernames) line += " user " + u.value.value + "/" + std::to_string(u.confidence);
    line += a.usage ? " last " + a.usage->last_use.instant.to_rfc3339_z() + "/" +
                          std::to_string(a.usage->last_use.confidence)
                    : " unused";
    out.push_back(line);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The UID FETCH commands of every connection, as "<number of UIDs> <items>".
std::vector<std::string> fetches(const RecordingProxy& proxy) {
  std::vector<std::string> out;
  for (const auto& connection : proxy.commands()) {
    for (const std::string& c : connection) {
      if (!c.starts_with("UID FETCH ")) continue;
      const std::size_t items = c.find(' ', 10);
      const std::string set = c.substr(10, items - 10);
      out.push_back(std::to_string(std::count(set.begin(), set.end(), ',') + 1) + " " + c.substr(items + 1));
    }
  }
  return out;
}

TEST_F(EmailDovecot, DiscoversTheAccountsOfAnInboxExactly) {
  const std::vector<std::string> flags_before = flags_of("me");
  // Checked and sized on both listeners: 16 messages in INBOX and one in
  // Archive.2023; the skipped mailboxes are not counted.
  for (const auto& [port, mode] :
       {std::pair{peer_->plain_port(), ei::TlsMode::plain}, std::pair{peer_->tls_port(), ei::TlsMode::tls_implicit}}) {
    const auto checked = bootstrap(DataSource{config("me", port, false, mode)});
    EXPECT_TRUE(checked) << json::to_text(checked.error()).value();
    const auto size = ds::email_inbox::Adapter::estimate_task_size(config("me", port, false, mode));
    ASSERT_TRUE(size) << json::to_text(size.error()).value();
    EXPECT_EQ(*size, 17u);
  }

  RecordingProxy proxy(peer_->plain_port());
  const auto me = config("me", proxy.port());
  auto registry = load_service_registry(embedded_service_registry_document()).value();
  auto result = discover_online_accounts({{DataSource{me}, 3}}, {}, ProgressSender{}, registry);
  ASSERT_TRUE(result);
  const VantoryDiscovery& d = *result;

  EXPECT_EQ(accounts_of(d), (std::vector<std::string>{
                                "com/amazon me@example.org/93 last 2024-01-04T12:00:00Z/126",
                                "com/amazon partner@example.org/93 last 2024-01-04T12:00:00Z/126",
                                "com/dropbox me@example.org/105 last 2024-01-03T08:00:00Z/147",
                                "com/github dev1@example.org/111 unused",
                                "com/github dev2@example.org/111 unused",
                                "com/github me@example.org/155 last 2024-01-06T07:00:00Z/129",
                                "com/netflix me@example.org/95 last 2024-01-01T18:00:00Z/129",
                                "com/reddit me@example.org/116 unused",
                                "com/spotify me@example.org/102 unused",
                                "com/zalando me@example.org/95 last 2024-01-05T08:30:00Z/129",
                            }));
  // The message without recipients: the last use of a service without an
  // account.
  ASSERT_EQ(d.unmatched_slices.size(), 1u);
  EXPECT_EQ(
      write_slice_meta(d.unmatched_slices[0].meta).value().dump(),
      R"({"type":"email_inbox","meta":{"host":"localhost","username":"me","mailbox":"INBOX","subject":"Your receipt","used_llm":false}})");
  EXPECT_EQ(d.unmatched_slices[0].last_use->confidence, 138);

  std::vector<std::string> metas;
  for (const AccountSliceMeta& m : d.slice_metas) metas.push_back(write_slice_meta(m).value().dump());
  EXPECT_EQ(
      std::count(
          metas.begin(), metas.end(),
          R"({"type":"email_inbox","meta":{"host":"localhost","username":"me","mailbox":"INBOX","subject":"Ihre Bestellung","used_llm":false}})"),
      1);
  EXPECT_EQ(
      std::count(
          metas.begin(), metas.end(),
          R"({"type":"email_inbox","meta":{"host":"localhost","username":"me","mailbox":"Archive.2023","subject":"Your account","used_llm":false}})"),
      1);

  std::vector<std::string> errors;
  for (const auto& e : d.element_errors) errors.push_back(json::to_text(e).value());
  std::sort(errors.begin(), errors.end());
  EXPECT_EQ(
      errors,
      (std::vector<std::string>{
          R"({"source_id":3,"reason":{"type":"data_source_email_inbox","details":{"type":"process_message","details":{"type":"extract_slice","details":{"uid":12,"reason":{"type":"missing_header","details":"Date"}}}}}})",
          R"({"source_id":3,"reason":{"type":"data_source_email_inbox","details":{"type":"process_message","details":{"type":"extract_slice","details":{"uid":13,"reason":{"type":"missing_header","details":"From"}}}}}})",
      }));
  EXPECT_TRUE(d.collect_errors.empty());

  // Read only: mailboxes examined, headers peeked, nothing else asked.
  for (const auto& connection : proxy.commands()) {
    for (const std::string& c : connection) {
      EXPECT_TRUE(c.starts_with("LOGIN ") || c == "LIST \"\" *" || c.starts_with("EXAMINE ") || c == "UID SEARCH ALL" ||
                  c.starts_with("UID FETCH ") || c == "LOGOUT")
          << c;
    }
  }
  std::vector<std::string> fetched = fetches(proxy);
  std::sort(fetched.begin(), fetched.end());
  EXPECT_EQ(fetched, (std::vector<std::string>{"1 (FLAGS BODY.PEEK[HEADER])", "16 (FLAGS BODY.PEEK[HEADER])"}));
  EXPECT_EQ(flags_of("me"), flags_before);
}

TEST_F(EmailDovecot, AsksForBatchesOf200AndNeverMarksAMessageSeen) {
  auto registry = std::make_shared<ServiceRegistry>();
  for (const bool use_llm : {false, true}) {
    RecordingProxy proxy(peer_->plain_port());
    auto result = discover_online_accounts({{DataSource{config("bulk", proxy.port(), use_llm)}, 1}}, {},
                                           ProgressSender{}, registry);
    ASSERT_TRUE(result);
    const std::string items = use_llm ? "(FLAGS BODY.PEEK[])" : "(FLAGS BODY.PEEK[HEADER])";
    EXPECT_EQ(fetches(proxy), (std::vector<std::string>{"200 " + items, "200 " + items, "50 " + items}));

    // Score 42: nothing, or with the language model allowed the model's
    // absence for each message.
    EXPECT_TRUE(result->slice_metas.empty());
    EXPECT_EQ(result->element_errors.size(), use_llm ? 450u : 0u);
    for (const auto& e : result->element_errors) {
      ASSERT_EQ(
          json::to_text(e).value(),
          R"({"source_id":1,"reason":{"type":"data_source_email_inbox","details":{"type":"llm_not_available","details":"device_not_eligible"}}})");
    }
  }
  EXPECT_EQ(flags_of("bulk"), std::vector<std::string>(450, ""));
}

}  // namespace
}  // namespace vantory::core
