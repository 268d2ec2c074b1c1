/*
 * Tests the score that rates how likely a message is account-related, and the address helpers it
 * relies on. `Message` builds an `EmailSlice` through chained calls that return `*this`, so a
 * table row can describe a message in one expression. The table pins each sign's weight alone and
 * all together (91 = 25 + 15 + 21 + 10 + 20), and shows how the draft, answered and deleted flags
 * cancel the score. Separate tests trace the bulk-header modifier header by header and check
 * `split_address` and `sender_domains` on edge cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "confidence/rules.h"
#include "vantory/email_inbox/address.h"
#include "vantory/email_inbox/confidence/confidence.h"

namespace vantory::email_inbox {
namespace {

using H = HeaderField;

// A message built up by the rows of a table.
struct Message {
  EmailSlice slice;

  // Adds both the parsed sender (no display name) and a raw From line; an empty `header_text`
  // makes the line the bare address, so every call leaves a From header to compare Reply-To
  // against.
  Message& from(std::string address, std::string header_text = "") {
    slice.from.push_back(SingleAddress{address, std::nullopt});
    slice.headers[H::from].push_back(header_text.empty() ? address : header_text);
    return *this;
  }
  // Replaces the whole To list instead of appending, so `to({})` leaves an explicitly empty list.
  Message& to(std::vector<AddressInfo> entries) {
    slice.to = std::move(entries);
    return *this;
  }
  // Appends rather than replaces, so calling it twice for one field gives two header lines, as the
  // List-Id and second-subject rows need.
  Message& header(H field, std::string value) {
    slice.headers[field].push_back(std::move(value));
    return *this;
  }
  Message& flag(MessageFlag f) {
    slice.flags.insert(f);
    return *this;
  }
};

// Builds a single address with no display name, the shorthand the tables use for recipients and
// group members.
SingleAddress a(std::string address) { return SingleAddress{std::move(address), std::nullopt}; }

// Every sign at once: 25 + 15 + 21 + 10 + 20.
Message all_signs() {
  Message m;
  m.from("noreply@shop.example", "Shop <noreply@shop.example>")
      .header(H::reply_to, "Shop <help@shop.example>")
      .header(H::subject, "Your order")
      .to({a("me@mail.example")});
  // All thirteen bulk headers, which together give the 21 that the last entry of `expected` in the
  // bulk-header test confirms.
  for (const H f : {H::list_unsubscribe, H::list_unsubscribe_post, H::list_help, H::list_id, H::auto_submitted,
                    H::x_business_group, H::x_shop_app, H::x_notifications, H::x_feedback_id,
                    H::x_amazon_mail_relay_type, H::x_amazon_metadata, H::x_ppp_message_id, H::x_ppp_vhost}) {
    m.header(f, "x");
  }
  return m;
}

TEST(Confidence, ScoreTable) {
  struct Case {
    std::string name;
    Message message;
    bool include_trash;
    int score;
  };
  // Five members in one group: the "one group of five" row scores 20, so a group counts as a
  // single recipient.
  const GroupAddress five{"team", {a("1@x.org"), a("2@x.org"), a("3@x.org"), a("4@x.org"), a("5@x.org")}};
  const Case cases[] = {
      {"no sign at all", Message{}.from("anna@friends.example"), false, 0},
      {"every sign", all_signs(), false, 91},
      // Reply-To
      {"reply-to differs in the local part",
       Message{}.from("a@x.org", "Shop <a@x.org>").header(H::reply_to, "Shop <b@x.org>"), false, 25},
      {"reply-to the same text", Message{}.from("a@x.org", "Shop <a@x.org>").header(H::reply_to, "Shop <a@x.org>"),
       false, 0},
      {"reply-to differs in letter case only",
       Message{}.from("a@x.org", "Shop <a@x.org>").header(H::reply_to, "shop <a@x.org>"), false, 25},
      {"reply-to repeats a from text", Message{}.from("a@x.org").from("a@x.org").header(H::reply_to, "a@x.org"), false,
       0},
      {"reply-to without a from header",
       [] {
         // Only the parsed sender is set, with no From header line, so Reply-To has no header text
         // to differ from and scores 0.
         Message m;
         m.slice.from.push_back(a("a@x.org"));
         return m.header(H::reply_to, "b@x.org");
       }(),
       false, 0},
      // Sender's local part
      {"noreply", Message{}.from("noreply@x.org"), false, 15},
      {"NoReply: letter case counts", Message{}.from("NoReply@x.org"), false, 0},
      {"account inside accounts", Message{}.from("accounts@x.org"), false, 15},
      {"info inside information", Message{}.from("information@x.org"), false, 15},
      {"keyword only in the domain", Message{}.from("anna@support.x.org"), false, 0},
      {"keyword in an address without at sign", Message{}.from("noreply"), false, 0},
      {"keyword in the second sender", Message{}.from("anna@x.org").from("verify@x.org"), false, 15},
      {"keyword in a group member",
       [] {
         Message m;
         m.slice.from.push_back(GroupAddress{"g", {a("anna@x.org"), a("do-not-reply-donotreply@x.org")}});
         return m;
       }(),
       false, 15},
      // Bulk headers
      {"List-Unsubscribe alone", Message{}.header(H::list_unsubscribe, "<mailto:u@x.org>"), false, 3},
      {"two List-Id lines count once", Message{}.header(H::list_id, "a").header(H::list_id, "b"), false, 3},
      {"Reply-To is not a bulk header", Message{}.header(H::reply_to, "x"), false, 0},
      // Subject
      {"one word", Message{}.header(H::subject, "Welcome"), false, 0},
      {"words without white space", Message{}.header(H::subject, "Welcome-to-the-shop"), false, 0},
      {"two words", Message{}.header(H::subject, "Welcome aboard"), false, 10},
      {"words around a no-break space", Message{}.header(H::subject, "Welcome\u00A0aboard"), false, 10},
      {"words around an ideographic space", Message{}.header(H::subject, "\u3000ようこそ\u3000様\u3000"), false, 10},
      {"only white space", Message{}.header(H::subject, " \t\u2003 "), false, 0},
      {"one word padded", Message{}.header(H::subject, "  Welcome  "), false, 0},
      {"a second subject with two words", Message{}.header(H::subject, "Hi").header(H::subject, "Hi there"), false, 10},
      // Recipients
      {"one recipient", Message{}.to({a("me@x.org")}), false, 20},
      {"one group of five", Message{}.to({five}), false, 20},
      {"two recipients", Message{}.to({a("me@x.org"), a("you@x.org")}), false, 0},
      {"an empty To", Message{}.to({}), false, 0},
      // Flags
      {"draft", all_signs().flag(MessageFlag::draft), true, 0},
      {"answered", all_signs().flag(MessageFlag::answered), true, 0},
      {"deleted, trash not read", all_signs().flag(MessageFlag::deleted), false, 0},
      {"deleted, trash read", all_signs().flag(MessageFlag::deleted), true, 91},
      {"deleted and answered, trash read", all_signs().flag(MessageFlag::deleted).flag(MessageFlag::answered), true, 0},
  };
  // The row name is streamed into the failure message so a mismatch names its case.
  for (const auto& c : cases) {
    EXPECT_EQ(confidence::confidence_email_is_account_related(c.message.slice, c.include_trash), c.score) << c.name;
  }
}

TEST(Confidence, BulkHeaderValueGrowsWithTheirNumber) {
  const H bulk[] = {H::list_unsubscribe, H::list_unsubscribe_post,    H::list_help,         H::list_id,
                    H::auto_submitted,   H::x_business_group,         H::x_shop_app,        H::x_notifications,
                    H::x_feedback_id,    H::x_amazon_mail_relay_type, H::x_amazon_metadata, H::x_ppp_message_id,
                    H::x_ppp_vhost};
  // Running totals, not per-header values: one header gives 3, two give 6, three give 7; the steps
  // shrink to 1 or 2 and end at 21 for all thirteen.
  const int expected[] = {3, 6, 7, 9, 11, 12, 13, 15, 16, 17, 19, 20, 21};
  Message m;
  // Headers are added cumulatively to the same message, so entry n checks the first n + 1 headers
  // together.
  for (int n = 0; n < 13; ++n) {
    m.header(bulk[n], "x");
    EXPECT_EQ(confidence::header::get_confidence_modifier(m.slice), expected[n]) << n + 1 << " headers";
  }
}

TEST(Address, SplitAtTheFirstAtSign) {
  struct Case {
    std::string text;
    std::optional<std::pair<std::string, std::string>> parts;
  };
  // Only the first '@' splits, and the domain stops at the next one ("a@b@c" gives "a" and "b");
  // nothing is trimmed or lower-cased, and text without '@' yields no parts.
  const Case cases[] = {
      {"me@x.org", std::pair{"me", "x.org"}},     {"a@b@c", std::pair{"a", "b"}},
      {"@x.org", std::pair{"", "x.org"}},         {"me@", std::pair{"me", ""}},
      {" Me@X.org ", std::pair{" Me", "X.org "}}, {"root", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(split_address(c.text), c.parts) << c.text;
}

TEST(Address, SenderDomainsAreLowerCasedForTheServiceLookup) {
  Message m;
  // "MAILER-DAEMON" has no '@' and adds no domain; group members are expanded in order, and the
  // repeated github.com is kept rather than merged.
  m.slice.from = {a("Octo@GitHub.com"), a("MAILER-DAEMON"),
                  GroupAddress{"g", {a("x@Mail.Example.ORG"), a("y@github.com")}}};
  EXPECT_EQ(sender_domains(m.slice), (std::vector<std::string>{"github.com", "mail.example.org", "github.com"}));
  // The addresses themselves stay as they were.
  EXPECT_EQ(std::get<SingleAddress>(m.slice.from[0]).address, "Octo@GitHub.com");
}

}  // namespace
}  // namespace vantory::email_inbox
