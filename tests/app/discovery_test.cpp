// Discoveries through the test driver over real sources: a KeePassXC export
// written by keepassxc-cli, a Chromium profile's history and a Dovecot
// inbox. The answer, the progress messages the page receives and the errors
// the discovery-errors window reads.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dovecot_peer.h"
#include "driver.h"
#include "sources.h"
#include "vantory/util/text.h"
#include "watchdog.h"

namespace vantory::app::testing {
namespace {

const std::string discover = "vantory_discover";

util::DateTime at(std::string_view rfc3339) { return *util::parse_rfc3339(rfc3339); }

Value errors_in_store(Driver& driver) {
  const Value answer = driver.answer("discovery_errors", "vantory_get_discovery_errors");
  EXPECT_TRUE(answer.find("ok")->as_bool()) << answer.dump();
  Value stored = json(answer.find("value")->as_string());
  if (stored.is_array()) {
    Value sorted = canonical(stored);
    auto& records = sorted.as_array();
    std::sort(records.begin(), records.end(), [](const Value& a, const Value& b) { return a.dump() < b.dump(); });
    return sorted;
  }
  return stored;
}

void set_preference(Driver& driver, std::string_view name, int value) {
  EXPECT_EQ(driver.answer("preferences", "app_preferences_set_preference_" + std::string(name),
                          json(R"~({"value":)~" + std::to_string(value) + "}")),
            answer_line(true, Value()));
}

// The progress forwarders of later discoveries read a clock that moves
// `step_ms` with every reading (0: only the first and the last message of
// a stage reach the page); from reading `fail_from` on it throws.
void set_progress_clock(Driver& driver, std::uint64_t step_ms, std::optional<std::uint64_t> fail_from = {}) {
  Value clock = Value::object();
  clock.add("stepMs", Value(step_ms));
  if (fail_from) clock.add("failFrom", Value(*fail_from));
  Value line = Value::object();
  line.add("progressClock", std::move(clock));
  EXPECT_EQ(driver.send(line), std::vector<Value>{json(R"~({"kind":"done"})~")});
}

// A port on which nothing listens.
std::uint16_t closed_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n), 0);
  ::close(s);
  return ntohs(a.sin_port);
}

std::string meta(std::string_view type, std::string_view meta_json) {
  return R"~({"type":")~" + std::string(type) + R"~(","meta":)~" + std::string(meta_json) + "}";
}
std::string path_text(const fs::path& p) { return Value(p.string()).dump(); }

// The registry's entries as the results page receives them.
constexpr std::string_view github =
    R"~({"name":"GitHub","color":"rgb(24, 23, 23)","website":"https://github.com/","description":{"default":)~"
    R"~("GitHub is an online service for software development (github.com).","localized":{"de":"GitHub ist ein )~"
    R"~(Onlinedienst für Softwareentwicklung (github.com)."}},"account_deletion":{"default":"You can delete your )~"
    R"~(account with GitHub yourself in a few simple steps: [go to the deletion page](https://github.com/settings/)~"
    R"~(admin#:~:text=Delete%20account).","localized":{"de":"Ihr Konto bei GitHub können Sie ganz einfach selbst )~"
    R"~(löschen: [zur Löschseite](https://github.com/settings/admin#:~:text=Delete%20account)."}}})~";
constexpr std::string_view ok_ru =
    R"~({"name":"OK","color":"rgb(52, 178, 55)","website":"https://ok.ru/","description":{"default":"OK is an )~"
    R"~(online service (ok.ru).","localized":{"de":"OK ist ein Onlinedienst (ok.ru)."}},"account_deletion":)~"
    R"~({"default":"You can delete your account with OK yourself in a few simple steps: [go to the deletion )~"
    R"~(page](https://ok.ru/regulations).","localized":{"de":"Ihr Konto bei OK können Sie ganz einfach selbst )~"
    R"~(löschen: [zur Löschseite](https://ok.ru/regulations)."}}})~";

constexpr std::string_view planted_password = "Pl4nted-Passw0rd";

// A message that scores 45 (a no-reply sender, a subject of two words, one
// recipient): an account at OK.
constexpr std::string_view welcome_message =
    "From: OK <noreply@ok.ru>\r\nTo: alice@example.com\r\nSubject: Welcome aboard\r\n"
    "Date: Tue, 05 Mar 2024 10:00:00 +0000\r\nMessage-ID: <1@ok.ru>\r\n\r\nHello\r\n";
// 38 (a no-reply sender, one bulk header, one recipient): a question for the
// language model, which this platform does not have.
constexpr std::string_view borderline_message =
    "From: noreply@shop.example\r\nTo: alice@example.com\r\nSubject: Receipt\r\n"
    "List-Unsubscribe: <https://shop.example/u>\r\nDate: Wed, 06 Mar 2024 10:00:00 +0000\r\n"
    "Message-ID: <2@shop.example>\r\n\r\nThanks\r\n";

// A message anybody can send: 100 sender addresses at as many domains (of
// this message alone, told by `tag`), 100 recipients, the headers of a
// mailing and a Subject of 60,000 bytes of its own. Each pair of a recipient
// and a sender domain is an account, and each repeats the message's origin,
// its Subject with it.
std::string mailing_to_many(const std::string& tag = "") {
  std::string from;
  std::string to;
  for (int i = 0; i < 100; ++i) {
    from +=
        (i ? ", " : "") + std::string("noreply") + std::to_string(i) + "@shop" + std::to_string(i) + tag + ".example";
    to += (i ? ", " : "") + std::string("person") + std::to_string(i) + "@example.org";
  }
  std::string subject = tag;
  while (subject.size() < 60'000) subject += "Your order has shipped ";
  subject.resize(60'000);
  return "From: " + from + "\r\nTo: " + to + "\r\nSubject: " + subject +
         "\r\nReply-To: help@shop.example\r\nList-Unsubscribe: <https://shop.example/u>\r\n"
         "List-Id: <news.shop.example>\r\nDate: Thu, 07 Mar 2024 10:00:00 +0000\r\nMessage-ID: <3" +
         tag + "@shop.example>\r\n\r\nHello\r\n";
}

// The same message with a Subject of ordinary length and without the
// headers of a newsletter: its accounts have a last use.
std::string ordinary_mailing_to_many(const std::string& tag) {
  std::string from;
  std::string to;
  for (int i = 0; i < 100; ++i) {
    from +=
        (i ? ", " : "") + std::string("noreply") + std::to_string(i) + "@shop" + std::to_string(i) + tag + ".example";
    to += (i ? ", " : "") + std::string("person") + std::to_string(i) + "@example.org";
  }
  return "From: " + from + "\r\nTo: " + to + "\r\nSubject: Welcome to your new account " + tag +
         "\r\nReply-To: help@shop.example\r\nList-Id: <news.shop.example>\r\n"
         "Date: Thu, 07 Mar 2024 10:00:00 +0000\r\nMessage-ID: <4" +
         tag + "@shop.example>\r\n\r\nHello\r\n";
}

// An ordinary message of a service to account holders of it.
std::string welcome_to(const std::string& domain, const std::vector<std::string>& recipients,
                       const std::string& subject = "") {
  std::string to;
  for (const std::string& r : recipients) to += (to.empty() ? "" : ", ") + r;
  return "From: Notifications <noreply@" + domain + ">\r\nTo: " + to +
         "\r\nSubject: " + (subject.empty() ? "Welcome to " + domain + ", your new account" : subject) +
         "\r\nReply-To: support@" + domain + "\r\nDate: Fri, 08 Mar 2024 10:00:00 +0000\r\n\r\nHello\r\n";
}

// `n` characters of `phrase` over and over.
std::string characters(std::string_view phrase, std::size_t n) {
  std::string out;
  std::size_t count = 0;
  for (std::size_t pos = 0; count < n; ++count) {
    const std::size_t start = pos;
    util::decode_utf8(phrase, pos);
    out.append(phrase.substr(start, pos - start));
    if (pos == phrase.size()) pos = 0;
  }
  return out;
}

// A header text as RFC 2047 encoded words (Q encoding), each of whole
// characters and at most 75 bytes long, as mail programs send text that is
// not ASCII.
std::string encoded_words(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  std::string word;
  const auto flush = [&] {
    if (word.empty()) return;
    out += (out.empty() ? "" : " ") + std::string("=?UTF-8?Q?") + word + "?=";
    word.clear();
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    util::decode_utf8(text, pos);
    std::string encoded;
    for (const char c : text.substr(start, pos - start)) {
      const auto u = static_cast<unsigned char>(c);
      if (std::isalnum(u) != 0) {
        encoded.push_back(c);
      } else {
        encoded += {'=', hex[u >> 4], hex[u & 15]};
      }
    }
    if (word.size() + encoded.size() > 75 - 12) flush();
    word += encoded;
  }
  flush();
  return out;
}

// The members of a team, each told of an account at two services by one
// message to them all.
std::vector<std::string> team() {
  std::vector<std::string> members;
  for (int i = 0; i < 50; ++i) members.push_back("member" + std::to_string(i) + "@team.example");
  return members;
}

// Crafted messages to the last, the team's two messages after them; the
// accounts of one person in a mailbox beside them.
constexpr int crafted_messages = 200;
email_inbox::testing::MailUser crafted_inbox() {
  email_inbox::testing::MaildirFolder inbox{"INBOX", {}};
  for (int i = 1; i <= crafted_messages; ++i) inbox.messages.push_back({"", mailing_to_many("-" + std::to_string(i))});
  inbox.messages.push_back({"", welcome_to("github.com", team())});
  inbox.messages.push_back({"", welcome_to("team-tools.example", team())});
  email_inbox::testing::MaildirFolder accounts{
      "Accounts",
      {{"", welcome_to("github.com", {"me@example.org"})}, {"", welcome_to("dropbox.com", {"me@example.org"})}}};
  return {"crafted", std::string(planted_password), {inbox, accounts}};
}

// Welcomes with Subjects in the scripts people write in, as mail programs
// send them (encoded words) and as UTF-8 headers.
struct Subject {
  std::string name;
  std::string header;
};
std::vector<Subject> script_subjects() {
  // Words apart, as a Subject of more than one word is one of the signs of
  // mail to an account holder.
  const std::string japanese = "ようこそ アカウントの登録が完了しました ご利用ありがとうございます ";
  const std::string russian = "Добро пожаловать! Ваша учётная запись создана. ";
  return {
      {"56 Japanese characters", encoded_words(characters(japanese, 56))},
      {"80 Japanese characters", characters(japanese, 80)},
      {"77 Russian characters", encoded_words(characters(russian, 77))},
      {"80 Russian characters", characters(russian, 80)},
      {"300 bytes of ASCII", characters("Welcome aboard, your new account is ready. ", 300)},
  };
}

// Two crafted messages that spend what messages may add beyond their own
// shares with slices of an ordinary size; after them, for each service and
// Subject, a welcome to a team of fifty of its own ("member<i>@team<k>.example").
struct TeamWelcome {
  std::string team, service, subject;
};
std::vector<TeamWelcome> team_welcomes() {
  std::vector<TeamWelcome> out;
  for (const std::string domain : {"github.com", "team-tools.example"}) {
    for (const Subject& subject : script_subjects()) {
      out.push_back({"team" + std::to_string(out.size()) + ".example", domain, subject.name});
    }
  }
  return out;
}
email_inbox::testing::MailUser scripts_inbox() {
  email_inbox::testing::MaildirFolder inbox{"INBOX", {}};
  for (const std::string tag : {"-s1", "-s2"}) inbox.messages.push_back({"", ordinary_mailing_to_many(tag)});
  const std::vector<Subject> subjects = script_subjects();
  const std::vector<TeamWelcome> welcomes = team_welcomes();
  for (std::size_t k = 0; k < welcomes.size(); ++k) {
    std::vector<std::string> members;
    for (int i = 0; i < 50; ++i) members.push_back("member" + std::to_string(i) + "@" + welcomes[k].team);
    inbox.messages.push_back({"", welcome_to(welcomes[k].service, members, subjects[k % subjects.size()].header)});
  }
  return {"scripts", std::string(planted_password), {inbox}};
}

// A message of a service's own sender, with another Reply-To: accepted.
std::string service_mail(const std::string& sender, const std::optional<std::string>& to, const std::string& subject,
                         const std::string& date, const std::string& headers = "") {
  return "From: " + sender + "\r\n" + (to ? "To: " + *to + "\r\n" : "") + "Subject: " + subject +
         "\r\nReply-To: support@elsewhere.example\r\nDate: " + date + "\r\n" + headers + "\r\nHello\r\n";
}

// Mail of every shape the answer writes apart: accounts of a registered
// service with localized texts and of unknown domains, in several scripts;
// messages without a recipient whose date is a last use of every account of
// their service, before and after those accounts; escapes, control
// characters and bytes that are no UTF-8 in a Subject; newsletters; many
// recipients from several senders; a message twice.
email_inbox::testing::MailUser shapes_inbox() {
  const std::string day = "Fri, 08 Mar 2024 10:00:00 +0000";
  const std::string russian = "Добро пожаловать! Ваша учётная запись создана. ";
  const auto accounts = [](int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back("acct" + std::to_string(i) + "@x.org");
    return out;
  };
  std::vector<email_inbox::testing::MaildirMessage> m;
  const std::string japanese = characters("ようこそ アカウントの登録が完了しました ", 80);
  m.push_back({"", welcome_to("github.com", accounts(1, 12), japanese)});
  for (int k = 0; k < 6; ++k) {
    m.push_back({"", service_mail("noreply@github.com", std::nullopt,
                                  characters(russian, 700) + " #" + std::to_string(k), day)});
  }
  for (int k = 1; k <= 3; ++k) {
    m.push_back({"", service_mail("noreply@github.com", std::nullopt, "Signed in " + std::to_string(k),
                                  "Sat, 0" + std::to_string(k) + " Jun 2024 1" + std::to_string(k) + ":00:00 +0000")});
  }
  m.push_back({"", welcome_to("github.com", accounts(13, 16), encoded_words(japanese))});
  m.push_back({"", service_mail("noreply@nowhere.example", std::nullopt, "Your code is 1234", day)});
  m.push_back({"", service_mail("noreply@nowhere.example", std::nullopt, "Our news", day,
                                "List-Unsubscribe: <https://nowhere.example/u>\r\n")});
  m.push_back({"", service_mail("noreply@quotes.example", "q@x.org", "Your \"new\" account \\ is\tready", day)});
  m.push_back({"", service_mail("noreply@quotes.example", "q@x.org", "=?UTF-8?Q?Control=01and=7Fdelete?=", day)});
  m.push_back({"", service_mail("noreply@bytes.example", "b@x.org", "Bad \xFF\xFE bytes \xC3 here", day)});
  std::string team;
  for (int i = 0; i < 20; ++i) team += (i ? ", " : "") + std::string("t") + std::to_string(i) + "@x.org";
  m.push_back({"", service_mail("a@one.example, b@two.example, noreply@dropbox.com", team,
                                "\xF0\x9F\x8E\x89 Welcome \xF0\x9F\x8E\x89", day)});
  m.push_back({"", welcome_to("github.com", accounts(1, 1), japanese)});
  m.push_back({"", welcome_to("github.com", accounts(1, 1), "Once more")});
  m.push_back({"", service_mail("noreply@github.com", "acct1@x.org", "Our news", day,
                                "List-Unsubscribe: <https://github.com/u>\r\n")});
  return {"shapes", std::string(planted_password), {{"INBOX", m}}};
}

// The tests share the program's driver (sources.h) and, once started, a
// Dovecot.
class Discovery : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { dovecot_.reset(); }

  void SetUp() override { ASSERT_TRUE(driver().ready()) << driver().stderr_text(); }

  static Driver& driver() { return shared_driver(); }
  // The answer line of `through`'s discovery of `user`'s inbox on the
  // suite's Dovecot, or none where Dovecot cannot run (the reason in
  // `why_not`).
  static std::optional<Value> discovery_of(Driver& through, const std::string& user, std::string& why_not) {
    const auto* inbox = dovecot(why_not);
    if (inbox == nullptr) return std::nullopt;
    return through.answer("main", "vantory_discover",
                          discover_args({bootstrapped(email_source(inbox->plain_port(), user, planted_password), 1)}));
  }
  static const fs::path& home() { return shared_home(); }
  // The suite's Dovecot, started on first use: user "alice" with the
  // planted password and two messages in her inbox. None where Dovecot
  // cannot run (the reason in `why_not`).
  static const email_inbox::testing::DovecotPeer* dovecot(std::string& why_not) {
    if (!dovecot_ && dovecot_why_not_.empty()) {
      dovecot_ = email_inbox::testing::DovecotPeer::start(
          {{"alice",
            std::string(planted_password),
            {{"INBOX", {{"", std::string(welcome_message)}, {"", std::string(borderline_message)}}}}},
           {"bulk", std::string(planted_password), {{"INBOX", {{"", mailing_to_many()}}}}},
           crafted_inbox(),
           scripts_inbox(),
           shapes_inbox()},
          dovecot_why_not_);
    }
    why_not = dovecot_why_not_;
    return dovecot_.get();
  }

 private:
  static inline std::unique_ptr<email_inbox::testing::DovecotPeer> dovecot_;
  static inline std::string dovecot_why_not_;
};

TEST_F(Discovery, ADiscoveryOverEverySourceKindAnswersExactRecordsAfterItsProgress) {
  vantory::testing::set_test_time_limit(std::chrono::minutes(2));
  std::string why_not;
  const auto keepassxc =
      keepassxc_export(test_dir() / "scratch", test_dir() / "keepassxc.csv",
                       {{"GitHub", "octo", "https://github.com/login", "2023-05-06T07:08:09Z"},
                        {"Nowhere", "alice@example.com", "https://accounts.nowhere.example/", "2024-01-02T03:04:05Z"}},
                       why_not);
  if (!keepassxc) GTEST_SKIP() << why_not;
  const auto* inbox = dovecot(why_not);
  if (inbox == nullptr) GTEST_SKIP() << why_not;
  write_chromium_history(home() / ".config/chromium", "Profile 1",
                         {{"https://github.com/", at("2024-02-10T10:00:00Z")},
                          {"https://github.com/login?next=x#top", at("2024-02-11T10:00:00Z")},
                          {"http://192.168.1.1/", at("2024-02-11T11:00:00Z")},
                          {"https://unmatched.example/page", at("2024-02-12T10:00:00Z")}});
  const std::string profile =
      R"~({"browser":"chromium","profile":{"name":"Person 1","id":"Profile 1","is_default":false}})~";

  set_progress_clock(driver(), 0);
  // Exact answers must not depend on today's date.
  set_preference(driver(), "unused_account_threshold_days", 65535);
  set_preference(driver(), "rarely_used_account_max_different_days", 3);

  const std::vector<Value> sources{bootstrapped(export_source("keepass_xc", *keepassxc), 1),
                                   bootstrapped(history_source({profile}), 2),
                                   bootstrapped(email_source(inbox->plain_port(), "alice", planted_password, true), 3)};
  const auto lines = driver().call("main", discover, discover_args(sources));

  // Each stage's first and last message (the clock stands still), then the
  // request for attention and the answer: 6 elements of the export and the
  // history, 2 messages; 6 slices; 3 accounts.
  std::vector<Value> expected_lines;
  for (const auto& [stage, total] :
       std::vector<std::pair<std::string, std::uint64_t>>{{"estimate_task_size", 3},
                                                          {"collect", 8},
                                                          {"collect_merge", 3},
                                                          {"aggregate_service_cluster", 6},
                                                          {"aggregate_partition_service_cluster", 6},
                                                          {"aggregate_identity_cluster", 6},
                                                          {"aggregate_accounts", 3}}) {
    for (const std::uint64_t completed : {std::uint64_t{0}, total}) {
      Value line = json(R"~({"kind":"channel","window":"main","channel":1})~");
      line.add("message", progress(stage, total, completed));
      expected_lines.push_back(std::move(line));
    }
  }
  expected_lines.push_back(json(R"~({"kind":"attention","window":"main"})~"));
  ASSERT_EQ(lines.size(), expected_lines.size() + 1) << lines.back().dump();
  EXPECT_EQ(std::vector<Value>(lines.begin(), lines.end() - 1), expected_lines);
  const std::string export_meta = R"~({"type":"keepass_xc","details":)~" + path_text(*keepassxc) + "}";
  const std::string octo =
      meta("password_manager",
           R"~({"export":)~" + export_meta + R"~(,"service":"https://github.com/login","identity":"octo"})~");
  const std::string alice = meta(
      "password_manager", R"~({"export":)~" + export_meta +
                              R"~(,"service":"https://accounts.nowhere.example/","identity":"alice@example.com"})~");
  const auto visit = [](std::string_view url) {
    return meta("browser_history",
                R"~({"profile_name":"Person 1","browser":{"type":"chromium"},"url":")~" + std::string(url) + "\"}");
  };
  const std::string mail =
      meta("email_inbox", R"~({"host":"127.0.0.1","username":"alice","mailbox":"INBOX","subject":"Welcome aboard",)~"
                          R"~("used_llm":false})~");
  const std::string accounts_json =
      // The export's e-mail address at a service the registry does not know.
      R"~([{"identifier":{"confidence":255,"sources":[)~" + alice +
      R"~(],"value":"alice@example.com"},)~"
      R"~("emails":[{"confidence":255,"sources":[)~" +
      alice +
      R"~(],"value":"alice@example.com"}],"usernames":[],)~"
      R"~("service":{"sources":[)~" +
      alice +
      R"~(],"value":{"name":"accounts.nowhere.example",)~"
      R"~("color":"hsl(122, 60%, 50%)","website":"https://accounts.nowhere.example","description":null,)~"
      R"~("account_deletion":null}},"last_used":{"confidence":100,"sources":[)~" +
      alice + R"~(],"value":1704164645000},"usage_status":{"rarely_used":{"confidence":100,"sources":[)~" + alice +
      R"~(],"value":{"different_days":1}},"unused":null,"highest_confidence":100},"highest_confidence":255},)~"
      // The export's user name at GitHub, last used on the login page the
      // day after a visit, and on three days in all.
      R"~({"identifier":{"confidence":255,"sources":[)~" +
      octo +
      R"~(],"value":"octo"},"emails":[],)~"
      R"~("usernames":[{"confidence":255,"sources":[)~" +
      octo +
      R"~(],"value":"octo"}],)~"
      R"~("service":{"sources":[)~" +
      octo + R"~(],"value":)~" + std::string(github) +
      "},"
      R"~("last_used":{"confidence":220,"sources":[)~" +
      visit("https://github.com/login") +
      R"~(],"value":1707645600000},"usage_status":{"rarely_used":{"confidence":100,"sources":[)~" +
      visit("https://github.com/") + "," + visit("https://github.com/login") + "," + octo +
      R"~(],"value":{"different_days":3}},"unused":null,"highest_confidence":100},"highest_confidence":255},)~"
      // The recipient at the sender's service, last used when the message
      // came.
      R"~({"identifier":{"confidence":95,"sources":[)~" +
      mail + R"~(],"value":"alice@example.com"},"emails":[{"confidence":95,"sources":[)~" + mail +
      R"~(],"value":"alice@example.com"}],"usernames":[],"service":{"sources":[)~" + mail + R"~(],"value":)~" +
      std::string(ok_ru) + R"~(},"last_used":{"confidence":129,"sources":[)~" + mail +
      R"~(],"value":1709632800000},"usage_status":{"rarely_used":{"confidence":129,"sources":[)~" + mail +
      R"~(],"value":{"different_days":1}},"unused":null,"highest_confidence":129},"highest_confidence":129})~";
  const Value expected_answer =
      json(R"~({"accounts":)~" + accounts_json + R"~(],"unmatched_slices":[{"service":{"name":"unmatched.example",)~" +
           R"~("color":"hsl(311, 60%, 50%)","website":"https://unmatched.example","description":null,)~"
           R"~("account_deletion":null},"sources":[)~" +
           visit("https://unmatched.example/page") + "]}]}");
  EXPECT_EQ(canonical(lines.back()), canonical(answer_line(true, expected_answer)));

  // The errors, per source; the e-mail source without its password.
  const Value raw = driver().answer("discovery_errors", "vantory_get_discovery_errors");
  EXPECT_EQ(raw.dump().find(planted_password), std::string::npos) << raw.dump();
  // The message the language model would have had to judge is an element
  // error of the inbox.
  const std::string errors =
      R"~([{"data_source":)~" + history_source({profile}).dump() +
      R"~(,"collect_element_errors":[{"source_id":2,"reason":{"type":"data_source_browser_history","details":{)~"
      R"~("type":"url_without_domain","details":{"url":"http://192.168.1.1/","profile":)~" +
      profile + "}}}}],\"collect_errors\":[]}" + R"~(,{"data_source":)~" +
      email_source(inbox->plain_port(), "alice", "", true).dump() +
      R"~(,"collect_element_errors":[{"source_id":3,"reason":{"type":"data_source_email_inbox","details":{)~"
      R"~("type":"llm_not_available","details":"device_not_eligible"}}}],"collect_errors":[]}])~";
  Value expected_errors = canonical(json(errors));
  std::sort(expected_errors.as_array().begin(), expected_errors.as_array().end(),
            [](const Value& a, const Value& b) { return a.dump() < b.dump(); });
  EXPECT_EQ(errors_in_store(driver()), expected_errors);
}

TEST_F(Discovery, OneMessageAddsAtMostItsShareToTheAnswer) {
  // Ten thousand accounts of that message would be an answer of gigabytes
  // for the page to take; the first of them are kept, the answer stays
  // within the message's share.
  vantory::testing::set_test_time_limit(std::chrono::minutes(2));
  std::string why_not;
  const auto answer = discovery_of(driver(), "bulk", why_not);
  if (!answer) GTEST_SKIP() << why_not;
  ASSERT_TRUE(answer->find("ok")->as_bool()) << answer->dump().substr(0, 1000);
  const Value& discovery = *answer->find("value");
  EXPECT_LE(discovery.dump().size(), std::size_t{32} << 20);
  const auto& accounts = discovery.find("accounts")->as_array();
  EXPECT_GE(accounts.size(), 20u);
  EXPECT_LT(accounts.size(), 10'000u);
}

TEST_F(Discovery, AnInboxOfCraftedMessagesAddsAtMostThePoolAndTheAccountsBesideThemShow) {
  // Every one of these messages would add megabytes; together they add
  // about what one discovery allows beyond the messages' own shares, and
  // the ordinary accounts beside them and after them all show.
  vantory::testing::set_test_time_limit(std::chrono::minutes(3));
  std::string why_not;
  const auto answer = discovery_of(driver(), "crafted", why_not);
  if (!answer) GTEST_SKIP() << why_not;
  ASSERT_TRUE(answer->find("ok")->as_bool()) << answer->dump().substr(0, 1000);
  const Value& discovery = *answer->find("value");
  EXPECT_LE(discovery.dump().size(), std::size_t{64} << 20);

  std::vector<std::pair<std::string, std::string>> ordinary;  // service, address
  for (const Value& account : discovery.find("accounts")->as_array()) {
    const std::string address = account.find("identifier")->find("value")->as_string();
    const Value& name = *account.find("service")->find("value")->find("name");
    if (!address.starts_with("person"))
      ordinary.emplace_back(name.is_string() ? name.as_string() : name.dump(), address);
  }
  std::vector<std::pair<std::string, std::string>> expected{{"GitHub", "me@example.org"},
                                                            {"Dropbox", "me@example.org"}};
  for (const std::string& member : team()) {
    expected.emplace_back("GitHub", member);
    expected.emplace_back("team-tools.example", member);
  }
  std::sort(ordinary.begin(), ordinary.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ordinary, expected);
}

TEST_F(Discovery, MessagesToFiftyKeepEveryAccountInAnyScriptAfterCraftedOnes) {
  // What a slice adds is counted as the answer writes it: a Subject in
  // another script costs its own bytes, and only a registered service's
  // accounts count its texts. So a welcome to a team keeps every member's
  // account after crafted messages have spent the pool.
  vantory::testing::set_test_time_limit(std::chrono::minutes(3));
  std::string why_not;
  const auto answer = discovery_of(driver(), "scripts", why_not);
  if (!answer) GTEST_SKIP() << why_not;
  ASSERT_TRUE(answer->find("ok")->as_bool()) << answer->dump().substr(0, 1000);
  std::map<std::string, int> members;  // team -> accounts
  for (const Value& account : answer->find("value")->find("accounts")->as_array()) {
    const std::string address = account.find("identifier")->find("value")->as_string();
    if (address.starts_with("member")) ++members[address.substr(address.find('@') + 1)];
  }
  for (const TeamWelcome& welcome : team_welcomes()) {
    EXPECT_EQ(members[welcome.team], 50) << welcome.service << ", " << welcome.subject;
  }
}

TEST_F(Discovery, TheAnswerHoldsNoMoreThanItsMailWasCountedFor) {
  // The log of an e-mail source tells what its slices add to the answer at
  // most, counted before each was kept; the answer holds no more, in every
  // shape the mail can take, and not far less either.
  vantory::testing::set_test_time_limit(std::chrono::minutes(2));
  TempDir fresh_home;
  Driver logged(fresh_home.path(), DriverOptions{{{"VANTORY_LOG", "info"}}});
  ASSERT_TRUE(logged.ready()) << logged.stderr_text();
  set_progress_clock(logged, 0);
  // Every usage mark shows, with the origins of every last use in it.
  set_preference(logged, "unused_account_threshold_days", 1);
  set_preference(logged, "rarely_used_account_max_different_days", 255);
  std::string why_not;
  const auto answer = discovery_of(logged, "shapes", why_not);
  if (!answer) GTEST_SKIP() << why_not;
  ASSERT_TRUE(answer->find("ok")->as_bool()) << answer->dump().substr(0, 1000);
  const std::size_t written = answer->find("value")->dump().size();

  const std::string log = logged.stderr_text();
  const std::string told = "which add at most ";
  const std::size_t at = log.find(told);
  ASSERT_NE(at, std::string::npos) << log;
  const std::size_t counted = std::stoull(log.substr(at + told.size()));
  EXPECT_EQ(log.find("left out"), std::string::npos) << log;
  // The result's own braces and keys are no mail's.
  EXPECT_LE(written, counted + std::string_view(R"({"accounts":[],"unmatched_slices":[]})").size());
  EXPECT_GE(written * 2, counted) << written << " written, " << counted << " counted";
}

// A driver of its own: the store is empty only before the first discovery.
TEST_F(Discovery, TheErrorsStoreKeepsTheErrorsOfTheLastSuccessfulRun) {
  TempDir fresh_home;
  const fs::path apple = fresh_home.path() / "apple.csv";
  write_file(apple, std::string(apple_passwords_header) + "\nRouter,http://192.168.1.1/,admin,pw,,\n");
  Driver fresh(fresh_home.path());
  set_progress_clock(fresh, 0);
  EXPECT_EQ(errors_in_store(fresh), Value());

  // A row whose address has no domain is an element error.
  const Value apple_run = discover_args({bootstrapped(export_source("apple_passwords", apple), 4)});
  ASSERT_TRUE(fresh.answer("main", discover, apple_run).find("ok")->as_bool());
  const Value stored = errors_in_store(fresh);
  ASSERT_TRUE(stored.is_array());
  EXPECT_EQ(stored.as_array().size(), 1u);

  // A run whose size estimate fails answers that failure after the progress
  // it made, asks for no attention and leaves the store as it was.
  const fs::path gone = fresh_home.path() / "gone.csv";
  EXPECT_EQ(fresh.call("main", discover, discover_args({bootstrapped(export_source("keepass_xc", gone), 9)})),
            (std::vector<Value>{
                json(R"~({"kind":"channel","window":"main","channel":1,"message":{"task_type":"estimate_task_size",)~"
                     R"~("total_tasks":1,"completed_tasks":0}})~"),
                answer_line(false,
                            json(R"~({"type":"estimate_task_size","details":{"source_id":9,"reason":{"type":)~"
                                 R"~("data_source_password_manager","details":{"type":"parse_file","details":{"type":)~"
                                 R"~("keepass_xc","details":{"type":"not_found","details":"No such file or directory )~"
                                 R"~((os error 2)"}}}}}})~"))}));
  // Nothing of that run follows its answer.
  EXPECT_EQ(fresh.call("discovery_errors", "vantory_get_discovery_errors").size(), 1u);
  EXPECT_EQ(errors_in_store(fresh), stored);

  EXPECT_EQ(fresh.answer("main", "vantory_clear_discovery_errors"), answer_line(true, Value()));
  EXPECT_EQ(errors_in_store(fresh), Value());

  // A run without errors stores none ("null", not an empty list).
  ASSERT_TRUE(fresh.answer("main", discover, apple_run).find("ok")->as_bool());
  write_file(apple, std::string(apple_passwords_header) + "\nGitHub,https://github.com/,octo,pw,,\n");
  ASSERT_TRUE(fresh.answer("main", discover, apple_run).find("ok")->as_bool());
  EXPECT_EQ(errors_in_store(fresh), Value());
}

util::DateTime now() {
  const auto seconds =
      std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return *util::DateTime::from_unix(seconds);
}

util::DateTime seconds_before(const util::DateTime& t, std::int64_t seconds) {
  return *util::DateTime::from_unix(t.unix_seconds() - seconds);
}

TEST_F(Discovery, TheUsageStatusFollowsThePreferences) {
  constexpr std::int64_t day = 86'400;
  const fs::path apple = test_dir() / "apple.csv";
  write_file(apple, std::string(apple_passwords_header) + "\nGitHub,https://github.com/,octo,pw,,\n");
  // Visits on three UTC days, the last 400 days and an hour ago; two on
  // the day of the last.
  const util::DateTime last = seconds_before(now(), 400 * day + 3600);
  const util::DateTime day_start = *util::DateTime::from_unix(last.unix_seconds() - last.unix_seconds() % day);
  write_chromium_history(home() / ".config/chromium", "Profile 2",
                         {{"https://github.com/a", last},
                          {"https://github.com/b", day_start},
                          {"https://github.com/c", seconds_before(last, day)},
                          {"https://github.com/d", seconds_before(last, 5 * day)}});
  const Value sources = discover_args(
      {bootstrapped(export_source("apple_passwords", apple), 1),
       bootstrapped(history_source({R"~({"browser":"chromium","profile":{"name":"Person 2","id":"Profile 2",)~"
                                    R"~("is_default":false}})~"}),
                    2)});
  const auto visit = [](char page) {
    return R"~({"type":"browser_history","meta":{"profile_name":"Person 2","browser":{"type":"chromium"},)~"
           R"~("url":"https://github.com/)~" +
           std::string(1, page) + "\"}}";
  };
  const std::string unused = R"~({"confidence":160,"sources":[)~" + visit('a') + R"~(],"value":)~";
  const std::string rarely = R"~({"confidence":160,"sources":[)~" + visit('a') + "," + visit('b') + "," + visit('c') +
                             "," + visit('d') + R"~(],"value":{"different_days":3}})~";

  const struct {
    int threshold_days, max_days;
    std::string unused, rarely_used;
    int highest;
  } cases[] = {
      {356, 3, unused + R"~({"years":1,"months":1,"days":5}})~", rarely, 160},  // the default values
      {400, 3, unused + R"~({"years":1,"months":1,"days":5}})~", rarely, 160},
      {401, 3, "null", rarely, 160},
      {401, 2, "null", "null", 0},
      {0, 0, unused + R"~({"years":1,"months":1,"days":5}})~", "null", 160},
      {0, 255, unused + R"~({"years":1,"months":1,"days":5}})~", rarely, 160},
  };
  for (const auto& c : cases) {
    set_preference(driver(), "unused_account_threshold_days", c.threshold_days);
    set_preference(driver(), "rarely_used_account_max_different_days", c.max_days);
    const Value answer = driver().answer("main", discover, sources);
    ASSERT_TRUE(answer.find("ok")->as_bool()) << answer.dump();
    const Value& accounts = *answer.find("value")->find("accounts");
    ASSERT_EQ(accounts.as_array().size(), 1u);
    EXPECT_EQ(canonical(*accounts.as_array()[0].find("usage_status")),
              canonical(json(R"~({"rarely_used":)~" + c.rarely_used + R"~(,"unused":)~" + c.unused +
                             R"~(,"highest_confidence":)~" + std::to_string(c.highest) + "}")))
        << c.threshold_days << " days, at most " << c.max_days << " days";
  }
}

TEST_F(Discovery, WithAClockThatMoves50MsPerReadingEveryProgressMessageReachesThePage) {
  const fs::path keepassxc = test_dir() / "keepassxc.csv";
  // Three rows of one account at one service: every stage has one task, so
  // its messages come in order.
  std::string rows(keepassxc_header);
  for (const char* url : {"https://github.com/login", "https://github.com/settings", "https://gist.github.com/"}) {
    rows += "\n\"Root\",\"GitHub\",\"octo\",\"pw\",\"" + std::string(url) +
            "\",\"\",\"\",\"0\",\"2023-05-06T07:08:09Z\",\"2022-01-02T03:04:05Z\"";
  }
  write_file(keepassxc, rows + "\n");
  set_progress_clock(driver(), 50);
  const auto lines =
      driver().call("main", discover, discover_args({bootstrapped(export_source("keepass_xc", keepassxc), 1)}));
  std::vector<Value> expected;
  for (const auto& [stage, total] :
       std::vector<std::pair<std::string, std::uint64_t>>{{"estimate_task_size", 1},
                                                          {"collect", 3},
                                                          {"collect_merge", 1},
                                                          {"aggregate_service_cluster", 3},
                                                          {"aggregate_partition_service_cluster", 3},
                                                          {"aggregate_identity_cluster", 6},
                                                          {"aggregate_accounts", 1}}) {
    for (std::uint64_t completed = 0; completed <= total; ++completed) {
      expected.push_back(progress(stage, total, completed));
    }
  }
  EXPECT_EQ(channel_messages(lines), expected);
  EXPECT_TRUE(lines.back().find("ok")->as_bool());
}

// The run reads the rules of the filter-rules window as that window reads
// them: a rule beyond the depth limit plays no part.
TEST_F(Discovery, TheSavedFilterRulesDecideWhichItemsTheRunIgnores) {
  const fs::path apple = test_dir() / "apple.csv";
  write_file(apple, std::string(apple_passwords_header) +
                        "\nGitHub,https://github.com/,octo,pw,,\nOK,https://ok.ru/,alice@example.com,pw,,\n");
  const auto ignore_url_containing = [](std::string_view text, int nots) {
    Value predicate = json(R"~({"type":"operator","condition":{"field":{"data_source":"password_manager",)~"
                           R"~("field":"service_url"},"operator":{"type":"contains","options":{"type":"string",)~"
                           R"~("value":")~" +
                           std::string(text) + "\"}}}}");
    for (int i = 0; i < nots; ++i) {
      Value outer = Value::object();
      outer.add("type", Value("not"));
      Value inner = Value::object();
      inner.add("type", Value("not"));
      inner.add("condition", std::move(predicate));
      outer.add("condition", std::move(inner));
      predicate = std::move(outer);
    }
    Value rule = Value::object();
    rule.add("predicate", std::move(predicate));
    rule.add("action", json(R"~({"type":"ignore","priority":10})~"));
    return rule;
  };
  const auto save_rules = [&](std::vector<Value> rules) {
    Value args = Value::object();
    args.add("filterRules", Value(std::move(rules)));
    EXPECT_EQ(driver().answer("filter_rules", "app_filter_rules_set_filter_rules", args), answer_line(true, Value()));
  };
  // Depth 1 and depth 7 (three pairs of "not" around the condition).
  save_rules({ignore_url_containing("github", 0), ignore_url_containing("ok.ru", 3)});
  const Value answer =
      driver().answer("main", discover, discover_args({bootstrapped(export_source("apple_passwords", apple), 1)}));
  save_rules({});
  ASSERT_TRUE(answer.find("ok")->as_bool()) << answer.dump();
  const auto& accounts = answer.find("value")->find("accounts")->as_array();
  ASSERT_EQ(accounts.size(), 1u) << answer.dump();
  EXPECT_EQ(*accounts[0].find("identifier")->find("value"), Value("alice@example.com"));
}

// The forwarder's clock stops working at its fourth reading, on the third
// event, while the run still has dozens to send into a queue of 20.
TEST_F(Discovery, AForwarderThatStopsMidRunRejectsTheCallWithItsTextAndChangesNothing) {
  const fs::path apple = test_dir() / "apple.csv";
  std::string rows(apple_passwords_header);
  for (int i = 0; i < 40; ++i)
    rows += "\nRouter " + std::to_string(i) + ",http://192.168.1." + std::to_string(i) + "/,a,pw,,";
  write_file(apple, rows + "\n");
  const Value run = discover_args({bootstrapped(export_source("apple_passwords", apple), 6)});
  set_progress_clock(driver(), 0);
  ASSERT_TRUE(driver().answer("main", discover, run).find("ok")->as_bool());
  const Value stored = errors_in_store(driver());
  ASSERT_TRUE(stored.is_array());

  set_progress_clock(driver(), 0, 3);
  EXPECT_EQ(driver().call("main", discover, run),
            (std::vector<Value>{json(R"~({"kind":"channel","window":"main","channel":1,"message":{"task_type":)~"
                                     R"~("estimate_task_size","total_tasks":1,"completed_tasks":0}})~"),
                                json(R"~({"kind":"channel","window":"main","channel":1,"message":{"task_type":)~"
                                     R"~("estimate_task_size","total_tasks":1,"completed_tasks":1}})~"),
                                answer_line(false, Value("Expected progress emitter to finish without panicking"))}));
  // Nothing of that run reaches the page later, and its errors were not
  // stored.
  set_progress_clock(driver(), 0);
  EXPECT_EQ(driver().call("discovery_errors", "vantory_get_discovery_errors").size(), 1u);
  EXPECT_EQ(errors_in_store(driver()), stored);
}

TEST_F(Discovery, AnInboxIsCheckedByLoggingInAndOut) {
  vantory::testing::set_test_time_limit(std::chrono::minutes(1));
  std::string why_not;
  const auto* inbox = dovecot(why_not);
  if (inbox == nullptr) GTEST_SKIP() << why_not;
  const auto check = [&](Value source) {
    Value args = Value::object();
    args.add("dataSource", std::move(source));
    args.add("sourceId", Value(5));
    return driver().answer("main", "vantory_bootstrap_data_source", args);
  };
  const Value good = email_source(inbox->plain_port(), "alice", planted_password, true);
  EXPECT_EQ(check(good), answer_line(true, bootstrapped(good, 5)));

  const Value refused = check(email_source(inbox->plain_port(), "alice", "wrong"));
  EXPECT_EQ(refused, answer_line(false, json(R"~({"type":"data_source_email_inbox","details":{"type":"imap_connect",)~"
                                             R"~("details":{"type":"invalid_credentials"}}})~")));
  const Value closed = check(email_source(closed_port(), "alice", planted_password));
  ASSERT_FALSE(closed.find("ok")->as_bool());
  EXPECT_EQ(closed.find("value")->find("details")->find("type")->as_string(), "imap_connect") << closed.dump();
  EXPECT_EQ(closed.dump().find(planted_password), std::string::npos) << closed.dump();
}

}  // namespace
}  // namespace vantory::app::testing
