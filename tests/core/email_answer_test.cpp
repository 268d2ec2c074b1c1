// What the messages of a discovery add to its answer together: thousands
// of messages that anybody can send, each within what one message may add,
// beside ordinary ones, in one source and in two.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "captured_log.h"
#include "email_messages.h"
#include "vantory/util/log.h"
#include "vantory/util/text.h"

namespace vantory::core::testing {
namespace {

// The sanitizer builds run these many times slower: they send a quarter of
// the messages, still past every limit each test reaches.
constexpr std::size_t scaled(std::size_t messages) { return VANTORY_TEST_TIME_SCALE == 1 ? messages : messages / 4; }

// A message that anybody can send, made to make many accounts: `senders`
// From addresses at domains of its own, `recipients` To addresses of its
// own, the headers of a mailing (List-Unsubscribe unless `used`) and a
// Subject of its own.
Message crafted(std::size_t n, std::size_t senders, std::size_t recipients, std::size_t subject_bytes, bool used) {
  std::string subject = std::to_string(n) + " Welcome to your new account ";
  if (subject_bytes != 0) subject.resize(subject_bytes, 's');
  std::vector<std::string> from;
  for (std::size_t i = 0; i < senders; ++i) {
    from.push_back("noreply" + std::to_string(i) + "@shop" + std::to_string(i) + "-" + std::to_string(n) + ".example");
  }
  std::vector<ei::AddressInfo> to;
  for (std::size_t i = 0; i < recipients; ++i) {
    to.emplace_back(a("person" + std::to_string(i) + (senders == 1 ? "-" + std::to_string(n) : "") + "@example.org"));
  }
  Message m = bulk(
      reply_to(Message{}.from(std::move(from)).to(std::move(to)).header(HeaderField::subject, std::move(subject))), 1);
  if (!used) m.header(HeaderField::list_unsubscribe, "<https://shop.example/u>");
  return m;
}

TEST(EmailSource, CraftedMessagesAddAtMostThePoolBesideSharesThatShrinkWithTheirPairs) {
  // Thousands of messages that anybody can send, each pairing a hundred
  // senders with a hundred recipients: what they add beyond their own
  // shares comes out of one pool for the discovery, and a message of so
  // many pairs has only a small part of a share. Slices that repeat a
  // Subject of kilobytes never take a share.
  struct Case {
    std::string name;
    std::size_t messages;
    std::size_t subject_bytes;  // 0: an ordinary Subject
    bool used;                  // no List-Unsubscribe: more values repeat the origin
    std::size_t least_each_at_last, most_each_at_last;
  };
  const AnswerLimits& limits = answer_limits;
  const std::size_t pairs = 100 * 100;
  const std::size_t share = limits.share * limits.share_pairs / pairs;
  const Case cases[] = {
      {"a long Subject", scaled(2'000), 60'000, false, 0, 0},
      {"a long Subject, no List-Unsubscribe", scaled(300), 60'000, true, 0, 0},
      // The share of each holds a slice or a few of some 2 KB.
      {"an ordinary Subject", scaled(2'000), 0, false, 1, share / 1'000},
      {"an ordinary Subject, no List-Unsubscribe", scaled(2'000), 0, true, 1, share / 1'000},
  };
  for (const Case& c : cases) {
    ::vantory::testing::CapturedLog log(util::log::Level::warning);
    Answer answer;
    std::size_t last_kept = 0;
    for (std::size_t n = 0; n < c.messages; ++n) {
      last_kept = answer.extract(std::move(crafted(n, 100, 100, c.subject_bytes, c.used).slice)).size();
    }
    ds::email_inbox::log_answer(answer.source);
    const AnswerAllowance::Counts& counts = answer.source.counts();
    EXPECT_LE(counts.bytes, limits.pool + c.messages * share) << c.name;
    EXPECT_GE(last_kept, c.least_each_at_last) << c.name;
    EXPECT_LE(last_kept, c.most_each_at_last) << c.name;
    // Far from the ceiling. The first few messages keep what they may add
    // (all they have, or their own limit's worth); the others lose slices to
    // the pool, and the log says so once, with the numbers.
    EXPECT_GE(counts.messages_cut[1], c.messages - 5) << c.name;
    EXPECT_EQ(counts.messages_cut[2], 0u) << c.name;
    EXPECT_EQ(counts.slices_left_out[0] + counts.slices_left_out[1], c.messages * pairs - counts.slices) << c.name;
    EXPECT_NE(log.text().find(std::to_string(counts.slices_left_out[1]) + " account slices of " +
                              std::to_string(counts.messages_cut[1]) +
                              " messages for more than messages may add together beyond their own shares (" +
                              std::to_string(counts.slices) + " account slices were kept)"),
              std::string::npos)
        << c.name << log.text();
  }
}

// `n` characters of `phrase` over and over.
std::string characters(std::string_view phrase, std::size_t n) {
  std::u32string wide;
  for (std::size_t pos = 0; wide.size() < n;) {
    wide.push_back(util::decode_utf8(phrase, pos));
    if (pos == phrase.size()) pos = 0;
  }
  std::string out;
  for (const char32_t c : wide) util::append_utf8(out, c);
  return out;
}

TEST(EmailSource, MessagesToFiftyKeepEverySliceInAnyScriptAfterCraftedOnes) {
  // A welcome to the fifty members of a team, with a Subject in any
  // script, keeps every member's account after crafted messages have spent
  // the pool with slices of an ordinary size: what a slice adds is counted
  // as the answer writes it, a character beyond ASCII with its own bytes,
  // the texts of a registered service only for that service.
  const std::string subjects[] = {
      characters("アカウントの登録が完了しました。ご利用ありがとうございます。", 56),
      characters("アカウントの登録が完了しました。ご利用ありがとうございます。", 80),
      characters("Добро пожаловать! Ваша учётная запись создана. ", 77),
      characters("Добро пожаловать! Ваша учётная запись создана. ", 80),
      characters("Добро пожаловать! Ваша учётная запись создана. ", 125),
      characters("Καλώς ήρθατε! Ο λογαριασμός σας δημιουργήθηκε. ", 80),
      characters("مرحبًا بك! تم إنشاء حسابك الجديد بنجاح. ", 80),
      characters("\xF0\x9F\x8E\x89 \xF0\x9F\x93\xA6 ", 80),
      characters("Welcome aboard, your new account is ready. ", 80),
      characters("Welcome aboard, your new account is ready. ", 300),
  };
  const struct {
    std::string name;
    std::size_t messages;
    bool used;
  } runs[] = {
      {"two crafted messages", 2, true},
      {"2,000 crafted messages", scaled(2'000), false},
      {"2,000 crafted messages, no List-Unsubscribe", scaled(2'000), true},
  };
  for (const auto& run : runs) {
    Answer answer;
    for (std::size_t n = 0; n < run.messages; ++n) answer.extract(crafted(n, 100, 100, 0, run.used).slice);
    ASSERT_EQ(answer.source.counts().messages_cut[2], 0u) << run.name << ": the ceiling is not reached";
    int team_number = 0;
    for (const std::string domain : {"github.com", "team-tools.example"}) {
      for (const std::string& subject : subjects) {
        for (const bool used : {true, false}) {
          // A team of its own each time: accounts of their own.
          std::vector<ei::AddressInfo> team;
          ++team_number;
          for (int i = 0; i < 50; ++i) {
            team.emplace_back(a("member" + std::to_string(i) + "@team" + std::to_string(team_number) + ".example"));
          }
          Message welcome =
              reply_to(Message{}.from({"noreply@" + domain}).to(std::move(team)).header(HeaderField::subject, subject));
          if (!used) welcome.header(HeaderField::list_unsubscribe, "<https://" + domain + "/u>");
          EXPECT_EQ(answer.extract(bulk(welcome, 1).slice).size(), 50u)
              << run.name << ", then " << domain << " " << subject << " " << used;
        }
      }
    }
  }
}

// An ordinary message of a service to one of its account holders.
Message ordinary(const std::string& domain, std::size_t n, const std::string& to = "me@example.org") {
  return reply_to(Message{}
                      .from({"noreply@" + domain})
                      .to({a(to)})
                      .header(HeaderField::subject, "Your order " + std::to_string(n) + " has shipped"));
}

TEST(EmailSource, TheMailOfADiscoveryAddsAtMostItsCeilingAndSmallMessagesKeepTheirs) {
  // Thousands of messages that each stay within what a message may add, in
  // one source: all the mail of a discovery adds at most its ceiling,
  // shares included, and the last part of it is kept for messages of a few
  // slices, so the ordinary accounts of another source are kept whichever
  // comes first.
  const AnswerLimits& limits = answer_limits;
  const struct {
    std::string name;
    std::size_t senders, recipients, subject_bytes;
    bool used;
    bool reaches_ceiling;
  } shapes[] = {
      // Each slice just under what a share serves: 16 of them fill it.
      {"16 recipients of their own, a Subject of 4,400 bytes", 1, 16, 4'400, false, true},
      {"100 senders, 100 recipients, an ordinary Subject, no List-Unsubscribe", 100, 100, 0, true, false},
  };
  const std::vector<std::string> services = {"github.com", "dropbox.com", "shop-a.example", "shop-b.example"};
  constexpr std::size_t messages = scaled(9'000);
  constexpr std::size_t ordinary_messages = 40;
  for (const auto& shape : shapes) {
    for (const std::string order : {"ordinary first", "crafted first", "one among many"}) {
      ::vantory::testing::CapturedLog log(util::log::Level::warning);
      AnswerAllowance allowance(shipped_registry());
      AnswerAllowance::Source crafted_source(allowance);
      AnswerAllowance::Source ordinary_source(allowance);
      std::size_t ordinary_kept = 0;
      std::size_t sent = 0;
      const auto send_ordinary = [&]() {
        const std::string& domain = services[sent % services.size()];
        ordinary_kept +=
            ds::email_inbox::extract_elements(ordinary(domain, sent).slice, config, ordinary_source).size();
        ++sent;
      };
      if (order == "ordinary first") {
        while (sent < ordinary_messages) send_ordinary();
      }
      for (std::size_t n = 0; n < messages; ++n) {
        ds::email_inbox::extract_elements(
            crafted(n, shape.senders, shape.recipients, shape.subject_bytes, shape.used).slice, config, crafted_source);
        if (order == "one among many" && n % (messages / ordinary_messages) == 0 && sent < ordinary_messages) {
          send_ordinary();
        }
      }
      while (sent < ordinary_messages) send_ordinary();
      ds::email_inbox::log_answer(crafted_source);

      const std::string name = shape.name + ", " + order;
      EXPECT_LE(crafted_source.counts().bytes + ordinary_source.counts().bytes, limits.ceiling) << name;
      EXPECT_EQ(ordinary_kept, ordinary_messages) << name;
      const std::size_t cut = crafted_source.counts().messages_cut[2];
      EXPECT_EQ(cut != 0, shape.reaches_ceiling) << name;
      if (cut != 0) {
        // Beyond the ceiling, and said so, once for the source.
        EXPECT_NE(log.text().find(std::to_string(crafted_source.counts().slices_left_out[2]) + " account slices of " +
                                  std::to_string(cut) + " messages for more than the mail of one discovery may add"),
                  std::string::npos)
            << name << log.text();
      }
    }
  }
}

TEST(EmailSource, AMessageJustSmallEnoughKeepsItsSliceAfterTheOthersHaveTakenTheirPart) {
  // Once messages that are not small have taken all they may, a message
  // whose slice counts just under what makes a message small is kept, and
  // one a character longer is not: with a Subject in each script, counted
  // byte for byte.
  const AnswerLimits& limits = answer_limits;
  const std::string phrases[] = {
      "Your order has shipped ",
      "ご注文の商品を発送しました ",
      "Ваш заказ отправлен ",
      "\xF0\x9F\x93\xA6 \xF0\x9F\x9A\x9A ",
  };
  // A message of its own service to an address of its own.
  std::size_t sent = 0;
  const auto message = [&](const std::string& phrase, std::size_t chars) {
    ++sent;
    return reply_to(Message{}
                        .from({"noreply@small-" + std::to_string(sent) + ".example"})
                        .to({a("me-" + std::to_string(sent) + "@example.org")})
                        .header(HeaderField::subject, characters(phrase, chars)));
  };
  Answer answer;
  for (std::size_t n = 0; answer.source.counts().messages_cut[2] == 0; ++n) {
    answer.extract(crafted(n, 1, 16, 4'400, false).slice);
  }
  for (const std::string& phrase : phrases) {
    // The most characters that keep the message small, counted on an
    // allowance of its own.
    std::size_t most = 1;
    for (std::size_t step = std::size_t{1} << 14; step != 0; step /= 2) {
      Answer alone;
      alone.extract(message(phrase, most + step).slice);
      if (alone.source.counts().bytes <= limits.small_message) most += step;
    }
    EXPECT_EQ(answer.extract(message(phrase, most).slice).size(), 1u) << phrase << " " << most;
    EXPECT_EQ(answer.extract(message(phrase, most + 1).slice).size(), 0u) << phrase << " " << most + 1;
  }
}

TEST(EmailSource, TwoHundredThousandOrdinaryMessagesStayBelowTheCeiling) {
  // A large real inbox: messages of a few dozen services to a few
  // addresses, each with a Subject of its own. Nothing of it is left out.
  Answer answer;
  const std::vector<std::string> services = {"github.com", "dropbox.com", "amazon.com", "paypal.com", "shop.example"};
  const std::vector<std::string> addresses = {"me@example.org", "me.too@example.org", "old.me@example.net"};
  constexpr std::size_t messages = scaled(200'000);
  std::size_t kept = 0;
  for (std::size_t n = 0; n < messages; ++n) {
    kept += answer.extract(ordinary(services[n % services.size()], n, addresses[n % addresses.size()]).slice).size();
  }
  EXPECT_EQ(kept, messages);
  EXPECT_EQ(answer.source.counts().messages_cut, (std::array<std::size_t, 3>{}));
  // As many again as were sent, to 200,000, add as much again.
  EXPECT_LT(answer.source.counts().bytes / messages * 200'000, answer_limits.ceiling);
}

}  // namespace
}  // namespace vantory::core::testing
