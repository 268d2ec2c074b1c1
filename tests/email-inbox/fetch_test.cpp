// The fetch workers against the scripted server: what they ask for, what
// reaches the queue, and how failures of a connection, a mailbox, a batch
// or a message each become one item while the rest goes on.
#include "vantory/email_inbox/imap/fetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "fake_account.h"
#include "scripted_server.h"
#include "vantory/util/broken_invariant.h"
#include "vantory/util/json/mapping.h"

namespace vantory::email_inbox::imap {
namespace {

using namespace std::chrono_literals;
using testing::config_for;
using testing::FakeAccount;
using testing::FakeMailbox;
using testing::FakeMessage;
using testing::mail;
using ::vantory::imap::testing::Peer;
using ::vantory::imap::testing::ScriptedServer;

// Servers here answer: all the time a loaded machine can need.
const ::vantory::imap::Timeouts patient{.connect = 60s, .response = 60s};

FakeMailbox mailbox(std::string name, std::uint32_t count) {
  // Messages get UIDs 1 to count and the subject "name uid", so mailbox("A", 1) holds one message
  // with UID 1 and subject "A 1".
  FakeMailbox m{std::move(name), {}, "\\HasNoChildren"};
  for (std::uint32_t uid = 1; uid <= count; ++uid) {
    m.messages.push_back({uid, mail("Shop <news@shop.example>", "me@example.org", m.name + " " + std::to_string(uid))});
  }
  return m;
}

// "mailbox uid" for a message, the JSON of an error.
std::vector<std::string> drain(MessageFetch& fetch) {
  std::vector<std::string> items;
  // recv gives nothing only once the queue is closed, so by then every worker has put in all it
  // will.
  while (auto item = fetch.messages().recv()) {
    if (*item) {
      items.push_back((*item)->mailbox + " " + std::to_string((*item)->uid));
    } else {
      items.push_back(util::json::to_text(item->error()).value());
    }
  }
  fetch.stop_and_join();
  // Sorting makes the order independent of the workers. Errors begin with '{', which sorts after
  // every letter, so they always come last; the tests rely on this for items.back() and
  // items.end() - 5.
  std::sort(items.begin(), items.end());
  return items;
}

// The commands of every connection the server played, in connection order.
struct Recorder {
  std::mutex mutex;
  std::vector<std::vector<std::string>> connections;
  // Connections may end in any order, so each keeps its slot by number; a slot not yet filled
  // stays an empty list.
  void keep(int number, std::vector<std::string> commands) {
    std::lock_guard lock(mutex);
    if (connections.size() <= static_cast<std::size_t>(number)) connections.resize(number + 1);
    connections[number] = std::move(commands);
  }
  // Concatenates in connection number, not in the order connections finished.
  std::vector<std::string> all() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& c : connections) out.insert(out.end(), c.begin(), c.end());
    return out;
  }
};

std::vector<std::string> fetch_commands(const std::vector<std::string>& commands) {
  std::vector<std::string> out;
  for (const std::string& c : commands) {
    if (c.starts_with("UID FETCH")) out.push_back(c);
  }
  return out;
}

// uids(1, 3) gives "1,2,3"; first greater than last gives an empty string.
std::string uids(std::uint32_t first, std::uint32_t last) {
  std::string out;
  for (std::uint32_t uid = first; uid <= last; ++uid) out += (out.empty() ? "" : ",") + std::to_string(uid);
  return out;
}

TEST(FetchWorkers, ReadEveryMessageOnceInBatchesOfAtMost200) {
  const FakeAccount account{{mailbox("INBOX", 450), mailbox("Receipts", 3), mailbox("Empty", 0)}, {}};
  Recorder recorder;
  // Every connection's commands are kept under its number so that the counts below cover all
  // workers.
  ScriptedServer server([&](Peer& p) { recorder.keep(p.number(), serve_account(p, account)); }, std::nullopt, 2, true);

  MessageFetch fetch =
      fetch_all_messages(config_for(server.port()), {"INBOX", "Receipts", "Empty"}, FetchScope::headers, 2, patient);
  EXPECT_EQ(fetch.worker_count(), 2u);
  const std::vector<std::string> items = drain(fetch);
  server.finish();

  // 450 from INBOX and 3 from Receipts; Empty contributes nothing and there are no errors.
  ASSERT_EQ(items.size(), 453u);
  EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const std::string& i) { return i.starts_with("INBOX "); }),
            450);
  // Sorted, "Receipts 3" is the greatest text, so it ends the list.
  EXPECT_EQ(items.back(), "Receipts 3");

  // Each mailbox once, read-only; an empty one is not searched; each worker
  // logs out.
  std::vector<std::string> commands = recorder.all();
  for (const std::string verb : {"EXAMINE \"INBOX\"", "EXAMINE \"Receipts\"", "EXAMINE \"Empty\"", "LOGOUT"}) {
    EXPECT_EQ(std::count(commands.begin(), commands.end(), verb), verb == "LOGOUT" ? 2 : 1) << verb;
  }
  // Two searches for three mailboxes: Empty reports 0 EXISTS and is not searched.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "UID SEARCH ALL"), 2);
  std::vector<std::string> fetches = fetch_commands(commands);
  // The four commands have distinct lengths, which gives a fixed order: 201 to 400 (200
  // three-digit UIDs), 1 to 200, 401 to 450, then 1,2,3.
  std::sort(fetches.begin(), fetches.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  EXPECT_EQ(fetches, (std::vector<std::string>{"UID FETCH " + uids(201, 400) + " (FLAGS BODY.PEEK[HEADER])",
                                               "UID FETCH " + uids(1, 200) + " (FLAGS BODY.PEEK[HEADER])",
                                               "UID FETCH " + uids(401, 450) + " (FLAGS BODY.PEEK[HEADER])",
                                               "UID FETCH 1,2,3 (FLAGS BODY.PEEK[HEADER])"}));
}

TEST(FetchWorkers, EachFailureIsOneItemAndTheRestGoesOn) {
  FakeAccount account{{mailbox("Broken", 1), mailbox("INBOX", 250)}, {}};
  // In INBOX, UID 1 comes back without its UID, and UID 2 is rebuilt with an empty date and so
  // lacks a Date header.
  account.mailboxes[1].messages[0].omit_uid = true;
  account.mailboxes[1].messages[1].content = mail("a@x.org", "me@example.org", "No date", {}, {});
  // "UID FETCH 201," matches only INBOX's second batch, since the first begins "UID FETCH 1,".
  account.failures = {{"EXAMINE \"Broken\"", "NO gone"}, {"UID FETCH 201,", "BAD too slow"}, {"LOGOUT", "NO cannot"}};
  ScriptedServer server([&](Peer& p) { serve_account(p, account); });

  MessageFetch fetch =
      fetch_all_messages(config_for(server.port()), {"Broken", "INBOX"}, FetchScope::headers, 1, patient);
  const std::vector<std::string> items = drain(fetch);
  server.finish();

  // 200 of the first batch less the two that failed; none of the second.
  ASSERT_EQ(items.size(), 198u + 5u);
  // The first INBOX batch gives 200 messages less UID 1 and UID 2; the second batch fails whole.
  EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const std::string& i) { return i.starts_with("INBOX "); }),
            198);
  // The five errors sort by their type text: extract_slice, imap_protocol (EXAMINE before UID
  // FETCH), logout, missing_uid. A failed mailbox and a failed batch leave the worker going on,
  // and the failed LOGOUT still becomes an item.
  const std::vector<std::string> errors(items.end() - 5, items.end());
  EXPECT_EQ(
      errors,
      (std::vector<std::string>{
          R"({"type":"extract_slice","details":{"uid":2,"reason":{"type":"missing_header","details":"Date"}}})",
          R"({"type":"imap_protocol","details":{"type":"command","details":{"command":"EXAMINE Broken","reason":"no response: gone"}}})",
          R"({"type":"imap_protocol","details":{"type":"command","details":{"command":"UID FETCH )" + uids(201, 250) +
              R"x( (FLAGS BODY.PEEK[HEADER])","reason":"bad response: too slow"}}})x",
          R"({"type":"logout","details":{"type":"imap_protocol","details":{"type":"command","details":{"command":"LOGOUT","reason":"no response: cannot"}}}})",
          R"({"type":"missing_uid"})",
      }));
}

TEST(FetchWorkers, AWorkerThatCannotConnectLeavesEveryMailboxToTheOther) {
  const FakeAccount account{{mailbox("INBOX", 2), mailbox("A", 1), mailbox("B", 1)}, {}};
  // Whichever worker comes first is refused.
  ScriptedServer server(
      [&](Peer& p) {
        // The first connection answers its LOGIN with NO [AUTHENTICATIONFAILED], which the worker
        // reports as invalid_credentials.
        if (p.number() == 0) {
          p.send(testing::fake_greeting);
          p.answer("NO [AUTHENTICATIONFAILED] too many connections");
          return;
        }
        serve_account(p, account);
      },
      std::nullopt, 2, true);

  MessageFetch fetch =
      fetch_all_messages(config_for(server.port()), {"INBOX", "A", "B"}, FetchScope::headers, 2, patient);
  // Every message still arrives once, from the connection that logged in, plus the one connect
  // error.
  EXPECT_EQ(drain(fetch), (std::vector<std::string>{"A 1", "B 1", "INBOX 1", "INBOX 2",
                                                    R"({"type":"connect","details":{"type":"invalid_credentials"}})"}));
}

// The report of a mailbox that no worker was left to read.
std::string unread(std::string_view mailbox) {
  // The report for a mailbox no worker reached: an EXAMINE that failed with "connection lost".
  return R"({"type":"imap_protocol","details":{"type":"command","details":{"command":"EXAMINE )" +
         std::string(mailbox) + R"(","reason":"connection lost"}}})";
}

TEST(FetchWorkers, WorkersFollowTheMailboxes) {
  // Both workers fail: two errors and each mailbox reported, never a quiet end.
  const std::uint16_t closed = ::vantory::imap::testing::closed_port();
  // Nothing listens on the closed port, so both workers fail to connect.
  MessageFetch both = fetch_all_messages(config_for(closed), {"INBOX", "A"}, FetchScope::headers, 2, patient);
  const std::vector<std::string> items = drain(both);
  // Two connect errors plus one report for each of the two mailboxes.
  ASSERT_EQ(items.size(), 4u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(items[i].starts_with(R"({"type":"connect","details":{"type":"stream_not_opened")")) << items[i];
  }
  // After sorting, connect errors precede imap_protocol ones, and "EXAMINE A" precedes "EXAMINE
  // INBOX".
  EXPECT_EQ(items[2], unread("A"));
  EXPECT_EQ(items[3], unread("INBOX"));

  // One mailbox, one worker; none, no worker and a closed queue.
  MessageFetch one = fetch_all_messages(config_for(closed), {"INBOX"}, FetchScope::headers, 2, patient);
  // Workers are capped at the number of mailboxes; this one's connect error and INBOX's unread
  // report make two items.
  EXPECT_EQ(one.worker_count(), 1u);
  EXPECT_EQ(drain(one).size(), 2u);
  MessageFetch none = fetch_all_messages(config_for(closed), {}, FetchScope::headers, 2, patient);
  EXPECT_EQ(none.worker_count(), 0u);
  // With no mailboxes, no worker starts and the queue is closed at once.
  EXPECT_FALSE(none.messages().recv());

  // Asking for zero workers breaks an invariant and throws instead of returning a fetch.
  EXPECT_THROW((void)fetch_all_messages(config_for(closed), {"INBOX"}, FetchScope::headers, 0, patient),
               util::BrokenInvariant);
}

TEST(FetchWorkers, AWorkerWhoseSessionEndsStopsAndTheOtherReadsTheRest) {
  std::vector<FakeMailbox> eight;
  // One message per mailbox, so every mailbox yields exactly one item, either its message or an
  // error.
  for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"}) eight.push_back(mailbox(name, 1));
  const FakeAccount account{eight, {}};
  // A 2 s response time-out lets the silence case fail quickly.
  const ::vantory::imap::Timeouts short_silence{.connect = 10s, .response = 2s};
  // How the first connection's session ends once its first EXAMINE came.
  struct Case {
    std::string name;
    std::function<void(Peer&)> end;
    std::string reason;
  };
  const Case cases[] = {
      {"dropped", [](Peer&) {}, "connection lost"},
      {"BYE",
       [](Peer& p) {
         p.send("* BYE going down\r\n");
         p.wait_for_close();
       },
       "connection lost"},
      {"silence", [](Peer& p) { p.wait_for_close(); }, "I/O error: Connection timed out (os error 110)"},
      {"no response",
       [](Peer& p) {
         // "nonsense" fills bytes 0 to 7, so the parser misses its space at byte 8.
         p.send("nonsense\r\n");
         p.wait_for_close();
       },
       "unparsable response: expected a space at byte 8"},
  };
  for (const Case& c : cases) {
    for (const bool both : {false, true}) {
      // The healthy connection greets once the other has asked for its
      // first mailbox, so that each worker takes one.
      std::promise<void> examined;
      // The healthy connection waits on this, so the failing worker has taken a mailbox before the
      // other worker can take any.
      const std::shared_future<void> first_mailbox_taken = examined.get_future().share();
      ScriptedServer server(
          [&](Peer& p) {
            // In the both variant, every connection ends its session after its first EXAMINE.
            if (p.number() == 0 || both) {
              p.send(testing::fake_greeting);
              p.answer("OK logged in");
              p.line();  // the first EXAMINE
              // Only connection 0 sets the promise, since set_value may be called once.
              if (p.number() == 0) examined.set_value();
              c.end(p);
              return;
            }
            first_mailbox_taken.wait();
            serve_account(p, account);
          },
          std::nullopt, 2, true);
      MessageFetch fetch = fetch_all_messages(config_for(server.port()), {"A", "B", "C", "D", "E", "F", "G", "H"},
                                              FetchScope::headers, 2, short_silence);
      const std::vector<std::string> items = drain(fetch);
      server.finish();
      // One report per mailbox: its message, or why it was not read.
      std::vector<std::string> errors;
      std::set<char> mailboxes;
      // Errors are identified by the letter after "EXAMINE ", messages by their first letter.
      for (const std::string& item : items) {
        if (item.starts_with("{")) {
          errors.push_back(item);
          const std::size_t at = item.find("EXAMINE ");
          ASSERT_NE(at, std::string::npos) << item;
          mailboxes.insert(item[at + 8]);
        } else {
          mailboxes.insert(item[0]);
        }
      }
      EXPECT_EQ(items.size(), 8u) << c.name << (both ? " (both)" : "");
      // Eight items covering eight distinct mailboxes means each mailbox was reported exactly
      // once.
      EXPECT_EQ(mailboxes.size(), 8u) << c.name << (both ? " (both)" : "");
      if (!both) {
        ASSERT_EQ(errors.size(), 1u) << c.name;
        // The single error is the failed worker's own, with its case's reason; the healthy worker
        // reads the other seven mailboxes.
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
      } else {
        // Each worker's own failure, then every mailbox nobody took.
        EXPECT_EQ(errors.size(), 8u) << c.name;
        // Two own failures plus six unread mailboxes, each reported as "connection lost". So every
        // error matches when that is the case's reason, and only the two own failures match
        // otherwise.
        EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                                [&](const std::string& e) { return e.find(c.reason) != std::string::npos; }),
                  c.reason == "connection lost" ? 8 : 2)
            << c.name;
      }
    }
  }
}

TEST(FetchWorkers, WholeMessagesKeepTheirFlagsAndBody) {
  FakeAccount account{{mailbox("INBOX", 1)}, {}};
  // A multipart message whose text/plain part is "Your code", to check that the body is taken from
  // that part.
  account.mailboxes[0].messages[0].content =
      "Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nFrom: a@x.org\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/alternative; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nYour code\r\n--b--\r\n";
  account.mailboxes[0].messages[0].flags = "\\Seen \\Answered";
  std::vector<std::string> commands;
  // commands is written when the connection ends, so it is read only after server.finish().
  ScriptedServer server([&](Peer& p) { commands = serve_account(p, account); });

  MessageFetch fetch = fetch_all_messages(config_for(server.port()), {"INBOX"}, FetchScope::whole_message, 2, patient);
  auto item = fetch.messages().recv();
  ASSERT_TRUE(item && *item);
  EXPECT_EQ((*item)->body, "Your code");
  EXPECT_TRUE((*item)->flags.contains(MessageFlag::answered));
  // One message gives one item, and then the queue closes.
  EXPECT_FALSE(fetch.messages().recv());
  fetch.stop_and_join();
  server.finish();
  // Whole messages are asked for with BODY.PEEK[], which the fake answers as BODY[] with the full
  // content.
  EXPECT_EQ(fetch_commands(commands), std::vector<std::string>{"UID FETCH 1 (FLAGS BODY.PEEK[])"});
}

TEST(FetchWorkers, AMessageIsHandedOnBeforeTheNextOfItsBatchIsRead) {
  // The server sends the first message of a batch of two, then nothing: a
  // worker that held the batch until its end would have nothing to hand on
  // until the silence failed the batch.
  const std::string header = mail("Shop <news@shop.example>", "me@example.org", "First");
  ScriptedServer server([&](Peer& p) {
    p.send(testing::fake_greeting);
    p.answer("OK logged in");
    p.answer("OK [READ-ONLY] examined", "* 2 EXISTS\r\n");
    p.answer("OK searched", "* SEARCH 1 2\r\n");
    // Reads the UID FETCH and answers only its first message, with no tagged completion.
    p.line();
    p.send("* 1 FETCH (UID 1 FLAGS () BODY[HEADER] {" + std::to_string(header.size()) + "}\r\n" + header + ")\r\n");
    p.wait_for_close();
  });
  const ::vantory::imap::Timeouts short_silence{.connect = 10s, .response = 5s};
  // One worker and a 5 s silence limit; the first item has to arrive before that limit would fail
  // the batch.
  MessageFetch fetch = fetch_all_messages(config_for(server.port()), {"INBOX"}, FetchScope::headers, 1, short_silence);
  auto first = fetch.messages().recv();
  ASSERT_TRUE(first);
  ASSERT_TRUE(*first) << util::json::to_text(first->error()).value();
  EXPECT_EQ((*first)->uid, 1u);
  EXPECT_EQ((*first)->headers.at(HeaderField::subject).front(), "First");
  // Stopping ends the worker still waiting for the rest of the batch.
  fetch.stop_and_join();
}

TEST(FetchWorkers, StoppingEndsAWaitForASilentServerAtOnce) {
  ScriptedServer server([](Peer& p) {
    p.send(testing::fake_greeting);
    p.answer("OK logged in");
    p.wait_for_close();  // EXAMINE is never answered
  });
  // The program's own time-outs: only the stop can end the wait soon.
  MessageFetch fetch = fetch_all_messages(config_for(server.port()), {"INBOX"}, FetchScope::headers, 2);
  while (server.received().find("EXAMINE") == std::string::npos) std::this_thread::sleep_for(1ms);
  // The clock starts only once the worker is waiting on EXAMINE, so only the stop is measured.
  const auto started = std::chrono::steady_clock::now();
  fetch.stop_and_join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);  // the time-out would be 120 s
  // After stopping, the queue is closed and holds no item.
  EXPECT_FALSE(fetch.messages().recv());
}

}  // namespace
}  // namespace vantory::email_inbox::imap
