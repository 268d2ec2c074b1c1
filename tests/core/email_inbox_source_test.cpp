// The e-mail source in the core: a kept message turned into slices (score
// thresholds, confidences, recipients × sender domains, last use, the
// language model's say), and a collection against an account played by the
// scripted server for the failures a real server will not stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "captured_log.h"
#include "data_source/email_inbox/slice.h"
#include "email_messages.h"
#include "fake_account.h"
#include "scripted_server.h"
#include "temp_dir.h"
#include "vantory/core/discover.h"
#include "vantory/email_inbox/confidence/confidence.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core {
namespace {

using namespace ::vantory::core::testing;
namespace json = util::json;
using ::vantory::imap::testing::Peer;
using ::vantory::imap::testing::ScriptedServer;
using ::vantory::testing::TempDir;

// The outcomes of one message, in a discovery of its own.
Outcomes extract(ei::EmailSlice message, const ds::email_inbox::Config& config,
                 const ds::email_inbox::LanguageModel& model = {}) {
  // A fresh Answer for each call, so what earlier messages added to an answer never limits this
  // one; only its source part goes to extract_elements.
  Answer answer;
  return ds::email_inbox::extract_elements(std::move(message), config, answer.source, model);
}

// One line per outcome: the slice's values and origin, or the error's JSON.
std::vector<std::string> describe(const Outcomes& out) {
  std::vector<std::string> lines;
  for (const auto& r : out) {
    // An error outcome becomes its JSON text alone, with no slice fields, so one expected vector
    // can mix slices and errors in the order extract_elements gave them.
    if (!r) {
      lines.push_back(json::to_text(r.error()).value());
      continue;
    }
    const AccountSlice& s = *r;
    // A slice without a recipient address, as from a message with no To, shows "-" in place of the
    // address and its confidence.
    std::string line = s.email ? s.email->value + "/" + std::to_string(s.email->confidence) : "-";
    line += s.username ? " user " + s.username->value + "/" + std::to_string(s.username->confidence) : "";
    // The hint's domain as extraction wrote it, which is lowercase even when the sender wrote
    // "Shop.example"; a trailing "+" would mark a hint that includes subdomains.
    line += " @" + s.service_hint.domain().name + (s.service_hint.domain().include_subdomains ? "+" : "");
    // Messages with an unsubscribe header give no last use, and their line shows "no-last".
    line += s.last_use ? " last " + s.last_use->value.to_rfc3339_z() + "/" + std::to_string(s.last_use->confidence)
                       : " no-last";
    // The origin's JSON closes every slice line, so a test also checks the host, mailbox, subject
    // and whether the model was used.
    line += " " + write_slice_meta(s.meta).value().dump();
    lines.push_back(line);
  }
  return lines;
}

// The origin of a message built without a Subject header: its subject is written as null.
const std::string meta =
    R"({"type":"email_inbox","meta":{"host":"imap.mail.example","username":"me","mailbox":"INBOX","subject":null,"used_llm":false}})";
// The origin of messages given the subject "Your account", as built with subject() here.
const std::string meta_subject =
    R"({"type":"email_inbox","meta":{"host":"imap.mail.example","username":"me","mailbox":"INBOX","subject":"Your account","used_llm":false}})";

TEST(EmailSource, AcceptedMessagesMakeASlicePerRecipientAndSenderDomain) {
  struct Case {
    std::string name;
    Message message;
    ds::email_inbox::Config config;
    int score;
    std::vector<std::string> expected;
  };
  // Worked through: 43 × 1.75 = 75.25, rounded up to 76, plus 50 gives 126; the address confidence
  // beside it is 43 + 50 = 93.
  const std::string last43 = " last 2024-01-01T10:00:00Z/126 ";  // ceil(43 × 1.75) + 50
  // Each case gives the score the rules assign and the slices expected; 43 is the lowest score
  // accepted without a model, 42 the highest refused, and a group of two members counts as one
  // recipient.
  const Case cases[] = {
      {"43 from one sender to two recipients",
       bulk(reply_to(Message{}.from({"account@Shop.example"}).to({a("me@x.org"), a("you@x.org")})), 1),
       config,
       43,
       {"me@x.org/93 @shop.example" + last43 + meta, "you@x.org/93 @shop.example" + last43 + meta}},
      {"two sender domains, recipient by recipient",
       bulk(reply_to(Message{}.from({"account@a.example", "info@b.example"}).to({a("me@x.org"), a("you@x.org")})), 1),
       config,
       43,
       {"me@x.org/93 @a.example" + last43 + meta, "me@x.org/93 @b.example" + last43 + meta,
        "you@x.org/93 @a.example" + last43 + meta, "you@x.org/93 @b.example" + last43 + meta}},
      {"a group counts once and gives each member",
       subject(
           bulk(Message{}.from({"info@shop.example"}).to({ei::GroupAddress{"team", {a("a@x.org"), a("b@x.org")}}}), 1)),
       config,
       48,
       {"a@x.org/98 @shop.example last 2024-01-01T10:00:00Z/134 " + meta_subject,
        "b@x.org/98 @shop.example last 2024-01-01T10:00:00Z/134 " + meta_subject}},
      {"no To: one slice per sender domain without an address",
       subject(reply_to(Message{}.from({"support@shop.example"}))),
       config,
       50,
       {"- @shop.example last 2024-01-01T10:00:00Z/138 " + meta_subject}},
      {"a newsletter's date is no last use",
       subject(reply_to(Message{}.from({"support@shop.example"}).header(HeaderField::list_unsubscribe))),
       config,
       53,
       {"- @shop.example no-last " + meta_subject}},
      {"List-Unsubscribe-Post alone is enough",
       subject(reply_to(Message{}.from({"support@shop.example"}).header(HeaderField::list_unsubscribe_post))),
       config,
       53,
       {"- @shop.example no-last " + meta_subject}},
      {"an empty To has no recipient",
       bulk(reply_to(Message{}.from({"account@shop.example"}).to({})), 1),
       config,
       43,
       {}},
      {"a sender without an at sign has no domain",
       bulk(reply_to(Message{}.from({"account"}).to({a("me@x.org")})), 1),
       config,
       48,
       {}},
      {"42 is not enough", bulk(Message{}.from({"account@shop.example"}).to({a("me@x.org")}), 3), config, 42, {}},
      {"42 with the language model allowed: it is not there",
       bulk(Message{}.from({"account@shop.example"}).to({a("me@x.org")}), 3),
       with(false, true),
       42,
       {R"({"type":"llm_not_available","details":"device_not_eligible"})"}},
      {"35 is below the model's floor",
       Message{}.from({"info@shop.example"}).to({a("me@x.org")}),
       with(false, true),
       35,
       {}},
      {"a deleted message is not graded unless the trash is read",
       reply_to(subject(Message{}.from({"info@shop.example"}).to({a("me@x.org")}))).flag(ei::MessageFlag::deleted),
       config,
       0,
       {}},
      {"a deleted message is graded when the trash is read",
       reply_to(subject(Message{}.from({"info@shop.example"}).to({a("me@x.org")}))).flag(ei::MessageFlag::deleted),
       with(true, false),
       70,
       {"me@x.org/120 @shop.example last 2024-01-01T10:00:00Z/173 " + meta_subject}},
      {"drafts are never graded",
       reply_to(subject(Message{}.from({"info@shop.example"}).to({a("me@x.org")}))).flag(ei::MessageFlag::draft),
       with(true, false),
       0,
       {}},
  };
  // The score is checked before the slices, so a case that fails shows whether scoring or slicing
  // changed; the score depends on include_trash, which is what makes a deleted message 0 or 70.
  for (const Case& c : cases) {
    EXPECT_EQ(ei::confidence::confidence_email_is_account_related(c.message.slice, c.config.include_trash), c.score)
        << c.name;
    // Each case goes through a discovery of its own, with the default language model unless the
    // case's config allows one.
    EXPECT_EQ(describe(extract(c.message.slice, c.config)), c.expected) << c.name;
  }
}

// Four slices, two recipients by two sender domains, must point at one shared origin record.
TEST(EmailSource, TheSlicesOfAMessageShareItsOrigin) {
  // Its subject may be long: a message to many recipients from several
  // domains keeps it once, not once a slice.
  Message message =
      bulk(reply_to(Message{}.from({"account@a.example", "info@b.example"}).to({a("me@x.org"), a("you@x.org")})), 1);
  // The longest value a header may have, so a copy of the origin per slice would be costly.
  message.header(HeaderField::subject, std::string(ei::max_header_value_bytes, 's'));
  const auto out = extract(message.slice, config);
  ASSERT_EQ(out.size(), 4u);
  for (const auto& slice : out) {
    ASSERT_TRUE(slice);
    // Compares the addresses of the records, not their contents: equal copies would still fail
    // here.
    EXPECT_EQ(&slice->meta.record(), &out.front()->meta.record());
  }
}

// For each origin the counted size is set against the size of its written JSON text.
TEST(EmailSource, AnOriginIsCountedAsItsJsonFormWritesIt) {
  // What a slice's origin adds to the answer is counted without writing
  // it: to the byte, escapes, other scripts and bytes that are no UTF-8
  // with it (a used language model writes "true", a byte less than counted).
  const struct {
    std::string name;
    ds::email_inbox::Meta meta;
  } cases[] = {
      {"no Subject", {"imap.mail.example", "me", "INBOX", std::nullopt, false}},
      {"a Subject", {"imap.mail.example", "me@example.org", "INBOX", "Your account", false}},
      {"escapes and control characters",
       {"127.0.0.1", "me", "Say \"hi\"", std::string("tab\there \\ \x01\x1f end"), false}},
      {"other scripts", {"imap.mail.example", "ich", "Posteingang", "ようこそ Добро пожаловать 🎉", false}},
      {"bytes that are no UTF-8", {"imap.mail.example", "me", "Archiv \xff\xfe", "cut \xe2\x82", false}},
      {"the language model", {"imap.mail.example", "me", "INBOX", "Your account", true}},
  };
  for (const auto& c : cases) {
    json::TextBuffer written;
    // The JSON text written for the origin, wrapped as a slice origin, is the reference the count
    // must meet.
    ASSERT_TRUE(to_json_text(written, AccountSliceMeta(c.meta))) << c.name;
    // A used model writes "true", one byte shorter than "false", so for those origins the count is
    // one above the written size.
    EXPECT_EQ(ds::email_inbox::origin_answer_bytes(c.meta), written.size() + (c.meta.used_llm ? 1 : 0)) << c.name;
  }
}

// A message of `senders` addresses at distinct domains ("account@d<i><tag>.example")
// to `recipients` addresses ("r<i>@x.org"), accepted: Reply-To, a bulk header.
Message many_pairs(std::size_t senders, std::size_t recipients, std::string subject, const std::string& tag = "") {
  std::vector<std::string> from;
  for (std::size_t i = 0; i < senders; ++i) from.push_back("account@d" + std::to_string(i) + tag + ".example");
  std::vector<ei::AddressInfo> to;
  for (std::size_t i = 0; i < recipients; ++i) to.emplace_back(a("r" + std::to_string(i) + "@x.org"));
  return bulk(
      reply_to(Message{}.from(std::move(from)).to(std::move(to)).header(HeaderField::subject, std::move(subject))), 1);
}

// Each case sets bounds on the number of slices kept from one message of senders × recipients
// pairs.
TEST(EmailSource, AMessageMakesAtMostWhatOneMessageMayAdd) {
  // Many recipients from many sender domains: the pairs are kept recipient
  // by recipient while what they add to the answer is granted, and what is
  // left out is told in the log.
  struct Case {
    std::string name;
    std::size_t senders, recipients;
    std::string subject;
    // The bounds fall with the Subject's length because every kept slice carries its origin,
    // Subject included.
    std::size_t at_least, at_most;  // slices kept
  };
  const Case cases[] = {
      // Each slice repeats the origin, its Subject with it: far fewer are kept.
      {"a long Subject", 100, 100, std::string(60'000, 's'), 20, 100},
      {"a Subject of 6,000 bytes", 100, 100, std::string(6'000, 's'), 200, 1'000},
      {"short texts", 2'000, 3'000, "Your account", 10'000, 10'000},
      {"a mailing to a long list", 1, 2'000, "Your account", 2'000, 2'000},
      {"two senders", 2, 1, "Your account", 2, 2},
  };
  for (const Case& c : cases) {
    ::vantory::testing::CapturedLog log(util::log::Level::warning);
    Answer answer;
    // Extracted against this case's own Answer, whose source then holds what was left out.
    const auto out = answer.extract(many_pairs(c.senders, c.recipients, c.subject).slice);
    // Writes the warning the captured log is searched for below.
    ds::email_inbox::log_answer(answer.source);
    EXPECT_GE(out.size(), c.at_least) << c.name;
    EXPECT_LE(out.size(), c.at_most) << c.name;
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_TRUE(out[i]) << c.name;
      ASSERT_EQ(out[i]->email->value, "r" + std::to_string(i / c.senders) + "@x.org") << c.name << " " << i;
      ASSERT_EQ(out[i]->service_hint.domain().name, "d" + std::to_string(i % c.senders) + ".example") << c.name;
    }
    // Worked number for "short texts": 2,000 × 3,000 = 6,000,000 pairs, of which 10,000 are kept,
    // so the log must tell of 5,990,000.
    const std::size_t pairs = c.senders * c.recipients;
    const bool whole = out.size() == pairs;
    const std::string told = std::to_string(pairs - out.size()) + " account slices of 1 messages for more recipients " +
                             "paired with sender domains than one message may add";
    // The warning appears only when something was left out; a message kept whole, as "two
    // senders", logs nothing.
    EXPECT_EQ(log.text().find(told) != std::string::npos, !whole) << c.name << log.text();
  }
}

TEST(EmailSource, ConfidencesFollowTheScoreAlone) {
  const struct {
    std::uint8_t score;
    Confidence email, last_use;
  } cases[] = {{43, 93, 126}, {50, 100, 138}, {91, 141, 210}, {100, 150, 225}, {0, 50, 50}};
  for (const auto& c : cases) {
    EXPECT_EQ(ds::email_inbox::email_confidence(c.score), c.email) << int(c.score);
    EXPECT_EQ(ds::email_inbox::last_use_confidence(c.score), c.last_use) << int(c.score);
  }
}

TEST(EmailSource, AnAvailableModelDecidesDoubtfulMessages) {
  // Where a model exists, its answer adds to the score; the slices' own
  // confidences stay those of the score.
  struct Case {
    std::string name;
    Message message;
    std::string reply;
    std::vector<std::string> expected;
  };
  // Bulk headers set the base score: 4 of them give 39 and 2 give 36, both in the range where a
  // model is asked; the body holds "octo" for the user-name cases.
  const auto doubtful = [](int bulk_headers) {
    return bulk(subject(Message{}.from({"news@shop.example"}).to({a("me@x.org")})), bulk_headers)
        .body("Hello octo, your order shipped.");
  };
  const std::string used =
      R"({"type":"email_inbox","meta":{"host":"imap.mail.example","username":"me","mailbox":"INBOX","subject":"Your account","used_llm":true}})";
  const Case cases[] = {
      {"39 and an empty answer (+4) reach 43",
       doubtful(4),
       "{}",
       {"me@x.org/89 @shop.example last 2024-01-01T10:00:00Z/119 " + used}},
      {"36 and a user name found in the body (+14)",
       doubtful(2),
       "```json\n{\"username\": \"octo\", \"is_account_related\": \"yes\"}\n```",
       {"me@x.org/86 user octo/10 @shop.example last 2024-01-01T10:00:00Z/113 " + used}},
      {"36 and a user name the body holds only in other letters (+5)",
       doubtful(2),
       R"({"username": "Octo", "is_account_related": "maybe"})",
       {}},
      {"an empty user name names nobody",
       doubtful(4),
       R"({"username": "", "is_account_related": "maybe"})",
       {"me@x.org/89 @shop.example last 2024-01-01T10:00:00Z/119 " + used}},
      {"an answer that is no classification",
       doubtful(4),
       "yes",
       {R"({"type":"llm","details":{"type":"invalid_format","details":"expected value at line 1 column 1"}})"}},
  };
  for (const Case& c : cases) {
    // An available model that answers this case's reply whatever prompt it is given.
    const ds::email_inbox::LanguageModel model{llm::Availability::available,
                                               [&](std::string, std::string) -> llm::Reply { return c.reply; }};
    // with(false, true) leaves the trash unread and allows the model.
    EXPECT_EQ(describe(extract(c.message.slice, with(false, true), model)), c.expected) << c.name;
  }
  // A message without a body is refused before any request.
  const ds::email_inbox::LanguageModel never{llm::Availability::available, [](std::string, std::string) -> llm::Reply {
                                               ADD_FAILURE() << "asked";
                                               return std::string("{}");
                                             }};
  // Same base score as doubtful(4), but with no body set.
  Message no_body = bulk(subject(Message{}.from({"news@shop.example"}).to({a("me@x.org")})), 4);
  EXPECT_EQ(describe(extract(no_body.slice, with(false, true), never)),
            std::vector<std::string>{R"({"type":"no_body","details":7})"});
}

// ---------------------------------------------------------------- collection

namespace fake = ei::testing;

fake::FakeMailbox mailbox(std::string name, std::uint32_t count) {
  // Listed as "\HasNoChildren", so it is selectable; tests change the attributes to make a trash
  // or a \Noselect name.
  fake::FakeMailbox m{std::move(name), {}, "\\HasNoChildren"};
  for (std::uint32_t uid = 1; uid <= count; ++uid) {
    // 15 + 10 + 20: accepted.
    m.messages.push_back({uid, fake::mail("Shop <info@shop.example>", "me@x.org", "Order " + std::to_string(uid))});
  }
  return m;
}

// Connections in the order a discovery opens them: the size estimate, the
// listing, then the two workers.
enum Connection { estimate = 0, listing = 1, worker = 2 };

// The outcome of a fake discovery and the commands each connection's server side saw.
struct FakeRun {
  // Optional so it can be set after the server has started; the tests assert on it before use.
  std::optional<Result<VantoryDiscovery, VantoryDiscoverError>> result;
  // Keyed by the peer number, which the Connection enum names; a refused connection leaves no
  // entry.
  std::map<int, std::vector<std::string>> commands;  // by connection
};

// A discovery over one e-mail source whose server plays `account`, with
// the connections in `refused` refused at login and `changed` playing
// another account.
FakeRun discover_fake(const fake::FakeAccount& account, std::set<int> refused, std::map<int, fake::FakeAccount> changed,
                      int connections, bool include_trash = false) {
  // The handler runs once per connection and each writes into run.commands; the lock keeps those
  // writes apart.
  std::mutex mutex;
  FakeRun run;
  ScriptedServer server(
      [&](Peer& p) {
        // A refused connection greets and answers the login with NO [AUTHENTICATIONFAILED], which
        // the source reports as invalid_credentials.
        if (refused.contains(p.number())) {
          p.send(fake::fake_greeting);
          p.answer("NO [AUTHENTICATIONFAILED] no more connections");
          return;
        }
        const auto found = changed.find(p.number());
        // A connection listed in `changed` plays its own account, so one connection can fail LIST
        // or LOGOUT while the others serve normally.
        auto commands = fake::serve_account(p, found == changed.end() ? account : found->second);
        std::lock_guard lock(mutex);
        run.commands[p.number()] = std::move(commands);
      },
      std::nullopt, connections, true);
  // A copy of the shared config, pointed at this server; the source id 4 passed below is the one
  // the expected errors carry.
  ds::email_inbox::Config c = config;
  c.imap_config = {"127.0.0.1", server.port(), "me", "pw", ei::TlsMode::plain};
  c.include_trash = include_trash;
  run.result =
      discover_online_accounts({{DataSource{c}, 4}}, {}, ProgressSender{}, std::make_shared<ServiceRegistry>());
  // The server is finished only after the discovery has returned.
  server.finish();
  return run;
}

// Sorted so the comparison ignores the order in which element errors arrive.
std::vector<std::string> element_errors(const VantoryDiscovery& d) {
  std::vector<std::string> out;
  for (const auto& e : d.element_errors) out.push_back(json::to_text(e).value());
  std::sort(out.begin(), out.end());
  return out;
}

// Concatenated in their order; a discovery without collection errors gives "", which the tests
// compare against.
std::string collect_errors(const VantoryDiscovery& d) {
  std::string out;
  for (const auto& e : d.collect_errors) out += json::to_text(e).value();
  return out;
}

// One connection to a server playing `account` (or refusing the login);
// gives what `operation` answered, as JSON, and the commands the server saw.
template <class Operation>
std::pair<std::string, std::vector<std::string>> against(const fake::FakeAccount& account, bool refuse_login,
                                                         Operation operation) {
  // Filled by the server handler and read only after finish().
  std::vector<std::string> commands;
  ScriptedServer server([&](Peer& p) {
    if (refuse_login) {
      p.send(fake::fake_greeting);
      // Keeps only the first five characters of the client's line, which the expected lists hold
      // as "LOGIN".
      commands.push_back(p.answer("NO [AUTHENTICATIONFAILED] wrong password").substr(0, 5));
      return;
    }
    commands = fake::serve_account(p, account);
  });
  ds::email_inbox::Config c = config;
  c.imap_config = {"127.0.0.1", server.port(), "me", "pw", ei::TlsMode::plain};
  // The operation runs while the server is live, and its result is turned into text before the
  // server is finished.
  const auto out = operation(c);
  server.finish();
  // A success is written as "ok " and its JSON, a failure as the error's JSON alone.
  return {out ? std::string("ok ") + json::to_text(*out).value() : json::to_text(out.error()).value(),
          std::move(commands)};
}

TEST(EmailSource, CheckAndSizeReportEachFailureWithItsJson) {
  fake::FakeAccount account{{mailbox("INBOX", 2), mailbox("Receipts", 1), mailbox("Bin", 4), mailbox("Archive", 0)},
                            {}};
  // Bin as the trash and Archive as \Noselect: the size counts neither, so INBOX's 2 and Receipts'
  // 1 give 3.
  account.mailboxes[2].attributes = "\\Trash";
  account.mailboxes[3].attributes = "\\Noselect";
  // A copy of the account whose one command gets the given completion instead of OK.
  const auto failing = [&](std::string command, std::string completion) {
    fake::FakeAccount a = account;
    a.failures = {{std::move(command), std::move(completion)}};
    return a;
  };
  // TRY returns the bootstrap error as it is; only success reaches `true`.
  const auto check = [](const ds::email_inbox::Config& c) -> Result<bool, ds::email_inbox::BootstrapError> {
    TRY(ds::email_inbox::Adapter::bootstrap(c));
    return true;
  };
  const auto size = [](const ds::email_inbox::Config& c) { return ds::email_inbox::Adapter::estimate_task_size(c); };
  // A check logs in and out and lists nothing.
  const std::vector<std::string> checked{"LOGIN \"me\" \"pw\"", "LOGOUT"};
  // The size lists, then examines only INBOX and Receipts, read-only, before logging out.
  const std::vector<std::string> counted{"LOGIN \"me\" \"pw\"", "LIST \"\" *", "EXAMINE \"INBOX\"",
                                         "EXAMINE \"Receipts\"", "LOGOUT"};
  const std::string refused = R"({"type":"imap_connect","details":{"type":"invalid_credentials"}})";
  const std::string logout =
      R"({"type":"imap_logout","details":{"type":"imap_protocol","details":{"type":"command","details":{"command":"LOGOUT","reason":"no response: cannot"}}}})";

  struct Case {
    std::string name;
    std::pair<std::string, std::vector<std::string>> got, expected;
  };
  // A failed LIST or EXAMINE ends the count at once, so the command lists stop before LOGOUT.
  const Case cases[] = {
      {"a check logs in and out, nothing listed", against(account, false, check), {"ok true", checked}},
      {"a check refused at login", against(account, true, check), {refused, {"LOGIN"}}},
      {"a check whose logout fails", against(failing("LOGOUT", "NO cannot"), false, check), {logout, checked}},
      {"the size: kept mailboxes only, each examined read-only", against(account, false, size), {"ok 3", counted}},
      {"the size refused at login", against(account, true, size), {refused, {"LOGIN"}}},
      {"a failed listing ends the count without LOGOUT",
       against(failing("LIST", "BAD listing broke"), false, size),
       {R"({"type":"count","details":{"type":"command","details":{"command":"LIST","reason":"bad response: listing broke"}}})",
        {counted[0], counted[1]}}},
      {"a failed EXAMINE names the mailbox as listed, without LOGOUT",
       against(failing("EXAMINE \"Receipts\"", "NO gone"), false, size),
       {R"({"type":"count","details":{"type":"command","details":{"command":"EXAMINE Receipts","reason":"no response: gone"}}})",
        {counted[0], counted[1], counted[2], counted[3]}}},
      {"the size whose logout fails", against(failing("LOGOUT", "NO cannot"), false, size), {logout, counted}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(EmailSource, SourceFailuresKeepWhatWasDelivered) {
  const fake::FakeAccount account{{mailbox("INBOX", 2), mailbox("Receipts", 1)}, {}};
  // One account variant fails the listing, the other the logout; each is played only by the
  // listing connection.
  fake::FakeAccount no_list = account;
  no_list.failures = {{"LIST", "BAD listing broke"}};
  fake::FakeAccount no_logout = account;
  no_logout.failures = {{"LOGOUT", "NO cannot"}};
  // The start of a collection error for source 4; each case's text closes it.
  const std::string source =
      R"({"type":"collection","details":{"source_id":4,"reason":{"type":"data_source_email_inbox","details":)";

  struct Case {
    std::string name;
    std::set<int> refused;
    std::map<int, fake::FakeAccount> changed;
    int connections;
    std::string collect_error;
    std::size_t slices;
    std::vector<std::string> element_errors;
  } cases[] = {
      {"all well", {}, {}, 4, "", 3, {}},
      {"the listing connection is refused",
       {listing},
       {},
       2,
       source + R"({"type":"imap_connect","details":{"type":"invalid_credentials"}}}}})",
       0,
       {}},
      {"the listing fails",
       {},
       {{listing, no_list}},
       2,
       source +
           R"({"type":"fetch","details":{"type":"command","details":{"command":"LIST","reason":"bad response: listing broke"}}}}}})",
       0,
       {}},
      {"the listing's logout fails after every message was delivered",
       {},
       {{listing, no_logout}},
       4,
       source +
           R"({"type":"imap_logout","details":{"type":"imap_protocol","details":{"type":"command","details":{"command":"LOGOUT","reason":"no response: cannot"}}}}}}})",
       3,
       {}},
      {"no worker can connect: errors, not an empty inbox",
       {worker, worker + 1},
       {},
       4,
       "",
       0,
       {R"({"source_id":4,"reason":{"type":"data_source_email_inbox","details":{"type":"process_message","details":{"type":"connect","details":{"type":"invalid_credentials"}}}}})",
        R"({"source_id":4,"reason":{"type":"data_source_email_inbox","details":{"type":"process_message","details":{"type":"connect","details":{"type":"invalid_credentials"}}}}})",
        // and each mailbox nobody could read
        R"({"source_id":4,"reason":{"type":"data_source_email_inbox","details":{"type":"process_message","details":{"type":"imap_protocol","details":{"type":"command","details":{"command":"EXAMINE INBOX","reason":"connection lost"}}}}}})",
        R"({"source_id":4,"reason":{"type":"data_source_email_inbox","details":{"type":"process_message","details":{"type":"imap_protocol","details":{"type":"command","details":{"command":"EXAMINE Receipts","reason":"connection lost"}}}}}})"}},
  };
  for (const Case& c : cases) {
    const FakeRun run = discover_fake(account, c.refused, c.changed, c.connections);
    ASSERT_TRUE(*run.result) << c.name;
    const VantoryDiscovery& d = **run.result;
    EXPECT_EQ(collect_errors(d), c.collect_error) << c.name;
    EXPECT_EQ(d.slice_metas.size(), c.slices) << c.name;
    EXPECT_EQ(element_errors(d), c.element_errors) << c.name;
    // The listing connection logs out last, after the workers, unless its
    // listing failed; it never opens a mailbox.
    if (run.commands.contains(listing)) {
      const std::vector<std::string>& listed = run.commands.at(listing);
      ASSERT_GE(listed.size(), 2u) << c.name;
      EXPECT_EQ(listed[1], "LIST \"\" *") << c.name;
      // LOGIN, LIST and LOGOUT when the listing succeeds; only LOGIN and LIST when it fails.
      EXPECT_EQ(listed.size(), c.name == "the listing fails" ? 2u : 3u) << c.name;
    }
  }
}

// A discovery over e-mail sources, each on a server of its own playing its
// account, resolving with `registry`.
Result<VantoryDiscovery, VantoryDiscoverError> discover_accounts(const std::vector<fake::FakeAccount>& accounts,
                                                                 std::shared_ptr<const ServiceRegistry> registry) {
  // Each server stays alive and at a fixed address until the discovery has returned.
  std::vector<std::unique_ptr<ScriptedServer>> servers;
  std::vector<BootstrappedDataSource> sources;
  for (const fake::FakeAccount& account : accounts) {
    // The size estimate, the listing and one worker.
    servers.push_back(std::make_unique<ScriptedServer>([&account](Peer& p) { fake::serve_account(p, account); },
                                                       std::nullopt, 3, true));
    ds::email_inbox::Config c = config;
    c.imap_config = {"127.0.0.1", servers.back()->port(), "me", "pw", ei::TlsMode::plain};
    // Source ids follow the accounts' order, starting at 1.
    sources.push_back({DataSource{c}, sources.size() + 1});
  }
  auto result = discover_online_accounts(std::move(sources), {}, ProgressSender{}, std::move(registry));
  // Finished only once the discovery is over.
  for (auto& server : servers) server->finish();
  return result;
}

TEST(EmailSource, TheSourcesOfADiscoveryShareOnePool) {
  // Each inbox alone holds more such messages than the pool takes: the
  // discovery keeps one pool's worth in all, not one per source.
  constexpr std::size_t subject_bytes = 60'000;
  // Two sources, each an inbox of ten such messages filled below.
  std::vector<fake::FakeAccount> accounts(2, fake::FakeAccount{{mailbox("INBOX", 0)}, {}});
  for (std::size_t source = 0; source < accounts.size(); ++source) {
    for (std::uint32_t uid = 1; uid <= 10; ++uid) {
      std::string from;
      // 100 sender domains per message, made unique by index, UID and source, so no domain is
      // shared between messages or sources.
      for (int i = 0; i < 100; ++i) {
        from += (i ? ", " : "") + std::string("noreply@s") + std::to_string(i) + "-" + std::to_string(uid) + "-" +
                std::to_string(source) + ".example";
      }
      std::string to;
      for (int i = 0; i < 100; ++i) to += (i ? ", " : "") + std::string("r") + std::to_string(i) + "@x.org";
      std::string subject = std::to_string(uid) + " Your order has shipped";
      // The UID in front keeps the subjects distinct; padding with 's' makes each 60,000 bytes.
      subject.resize(subject_bytes, 's');
      accounts[source].mailboxes[0].messages.push_back(
          {uid, fake::mail(from, to, subject,
                           "Reply-To: help@shop.example\r\nList-Id: <news.shop.example>\r\n"
                           "List-Unsubscribe: <https://shop.example/u>\r\n")});
    }
  }
  ::vantory::testing::CapturedLog log(util::log::Level::error);
  const auto result = discover_accounts(accounts, std::make_shared<ServiceRegistry>());
  ASSERT_TRUE(result);
  EXPECT_EQ(collect_errors(*result), "");
  // Each slice of them writes its origin three times at least.
  EXPECT_GT(result->slice_metas.size(), 0u);
  // If each kept slice writes its origin at least three times, no more than pool / (3 × 60,000)
  // slices fit in all.
  EXPECT_LE(result->slice_metas.size(), answer_limits.pool / (3 * subject_bytes));
}

TEST(EmailSource, ARegisteredServicesTextsCountForItsAccountsAlone) {
  // A registry whose entry has a megabyte of texts: an account of it is a
  // megabyte of the answer, so a message to a hundred recipients at it keeps
  // the few one message may add; with texts of an ordinary length it keeps
  // all, and so does a message from a domain the registry does not know.
  const auto registry = [](std::size_t deletion_bytes) {
    ServiceInformation entry;
    entry.id = "example/big";
    entry.name = std::string("Big");
    entry.account_deletion = std::string(deletion_bytes, 'x');
    entry.platforms.domains.push_back(ServiceDomain{"big.example", true});
    std::vector<ServiceInformation> entries;
    entries.push_back(std::move(entry));
    return std::make_shared<const ServiceRegistry>(std::move(entries));
  };
  std::string to;
  for (int i = 0; i < 100; ++i) to += (i ? ", " : "") + std::string("r") + std::to_string(i) + "@x.org";
  const auto account = [&](const std::string& domain) {
    fake::FakeAccount a{{mailbox("INBOX", 0)}, {}};
    a.mailboxes[0].messages.push_back(
        {1, fake::mail("Shop <noreply@" + domain + ">", to, "Your account", "Reply-To: help@" + domain + "\r\n")});
    return a;
  };
  const struct {
    std::string domain;
    std::size_t deletion_bytes, least, most;
  } cases[] = {
      {"big.example", 1'000, 100, 100},
      {"big.example", std::size_t{1} << 20, 1, answer_limits.message_bytes >> 20},
      {"small.example", std::size_t{1} << 20, 100, 100},
  };
  for (const auto& c : cases) {
    ::vantory::testing::CapturedLog log(util::log::Level::error);
    const auto result = discover_accounts({account(c.domain)}, registry(c.deletion_bytes));
    ASSERT_TRUE(result) << c.domain << " " << c.deletion_bytes;
    EXPECT_GE(result->accounts.size(), c.least) << c.domain << " " << c.deletion_bytes;
    EXPECT_LE(result->accounts.size(), c.most) << c.domain << " " << c.deletion_bytes;
    for (const Account& found : result->accounts) {
      // Only big.example resolves to the registered service; small.example stays a hint.
      EXPECT_EQ(std::holds_alternative<RegisteredService>(found.service.value), c.domain == "big.example");
    }
  }
}

TEST(EmailSource, TheTrashIsReadOnlyWhenAsked) {
  // Bin is the trash and its one message is deleted; Junk is never read.
  fake::FakeAccount account{{mailbox("INBOX", 1), mailbox("Bin", 1), mailbox("Junk", 1)}, {}};
  account.mailboxes[1].attributes = "\\Trash";
  account.mailboxes[1].messages[0].flags = "\\Deleted";
  for (const bool include_trash : {false, true}) {
    // One more connection is allowed when the trash is read.
    const FakeRun run = discover_fake(account, {}, {}, include_trash ? 4 : 3, include_trash);
    ASSERT_TRUE(*run.result);
    // INBOX alone gives 1 slice; reading Bin adds its deleted message, and Junk adds nothing in
    // either run.
    EXPECT_EQ((*run.result)->slice_metas.size(), include_trash ? 2u : 1u) << include_trash;
    EXPECT_EQ(collect_errors(**run.result), "");
  }
}

TEST(EmailSource, AnAddressKeepsItsWrittenFormAndMeetsTheSameAccountInAnExport) {
  // The recipient's domain is written in its ASCII form, as the export
  // has it: read as written, both are one account.
  fake::FakeAccount account{{mailbox("INBOX", 0)}, {}};
  // The recipient is written in its ASCII (xn--) form.
  account.mailboxes[0].messages.push_back({1, fake::mail("GitHub <noreply@github.com>", "info@xn--bcher-kva.example",
                                                         "Your account", "Reply-To: support@github.com\r\n")});
  const TempDir dir;
  // An export row for GitHub whose user name is the same ASCII address.
  const auto export_path = dir.write(
      "keepass.csv",
      "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\",\"Last Modified\",\"Created\"\n"
      "\"Root\",\"GitHub\",\"info@xn--bcher-kva.example\",\"pw\",\"https://github.com\",\"\",\"\",\"0\",\"2024-05-01T10:00:00Z\",\"\"\n");
  // The size estimate, the listing and one worker.
  ScriptedServer server([&](Peer& p) { fake::serve_account(p, account); }, std::nullopt, 3, true);
  ds::email_inbox::Config email = config;
  email.imap_config = {"127.0.0.1", server.port(), "me", "pw", ei::TlsMode::plain};
  const ds::password_manager::Config exported{{::vantory::password_manager::ExportFormat::keepass_xc, export_path},
                                              false};
  // The mailbox is source 1, the export source 2; both resolve through the embedded registry.
  auto result = discover_online_accounts({{DataSource{email}, 1}, {DataSource{exported}, 2}}, {}, ProgressSender{},
                                         load_service_registry(embedded_service_registry_document()).value());
  server.finish();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->element_errors.empty()) << json::to_text(result->element_errors.front()).value();
  EXPECT_EQ(collect_errors(*result), "");
  ASSERT_EQ(result->accounts.size(), 1u);
  const Account& found = result->accounts[0];
  EXPECT_EQ(std::get<RegisteredService>(found.service.value).id, "com/github");
  ASSERT_EQ(found.emails.size(), 1u);
  EXPECT_EQ(found.emails[0].value.value, "info@xn--bcher-kva.example");
  // One address holding a slice from each source: the two forms were matched as written.
  EXPECT_EQ(found.emails[0].value.slices.size(), 2u);
}

TEST(EmailSource, TheServerLoggingTheIdleListingOutIsAFullRead) {
  // The listing connection waits while the workers read; a server that
  // logs it out meanwhile answers its LOGOUT with that BYE and a closed
  // connection: the source was read in full.
  const fake::FakeAccount account{{mailbox("INBOX", 2), mailbox("Receipts", 1)}, {}};
  fake::FakeAccount logs_out = account;
  // The server closes the listing connection with BYE after answering LIST, while the workers
  // still read.
  logs_out.bye_after = "LIST";
  const FakeRun run = discover_fake(account, {}, {{listing, logs_out}}, 4);
  ASSERT_TRUE(*run.result);
  EXPECT_EQ(collect_errors(**run.result), "");
  // All three messages were delivered, and no error is reported for the closed connection.
  EXPECT_EQ((*run.result)->slice_metas.size(), 3u);
  EXPECT_TRUE((*run.result)->element_errors.empty());
}

TEST(EmailSource, AMailboxWhoseNameCannotBeSentFailsAlone) {
  // Listed as a literal with a line break: it cannot be examined. The
  // count passes over it and the collection reports it; the rest is read.
  const fake::FakeAccount account{{mailbox("INBOX", 2), mailbox("Bad\r\nName", 1), mailbox("Receipts", 1)}, {}};
  const FakeRun run = discover_fake(account, {}, {}, 4);
  ASSERT_TRUE(*run.result) << json::to_text(run.result->error()).value();
  const VantoryDiscovery& d = **run.result;
  EXPECT_EQ(collect_errors(d), "");
  EXPECT_EQ(d.slice_metas.size(), 3u);
  // Only the mailbox whose name cannot be sent fails, with the reason given by the quoting.
  EXPECT_EQ(
      element_errors(d),
      std::vector<std::string>{
          R"({"source_id":4,"reason":{"type":"data_source_email_inbox","details":{"type":"process_message","details":{"type":"imap_protocol","details":{"type":"command","details":{"command":"EXAMINE Bad\r\nName","reason":"invalid argument: a quoted string cannot hold a line break or NUL"}}}}}})"});
  // The size estimate examined the two others only.
  const auto& counted = run.commands.at(estimate);
  EXPECT_EQ(
      std::count_if(counted.begin(), counted.end(), [](const std::string& c) { return c.starts_with("EXAMINE"); }), 2);
}

}  // namespace
}  // namespace vantory::core
