/*
 * Scores a message from 0 to 100 as the saturating sum of independent rules, each reading only the
 * slice's flags, kept headers or From and To lists. Flags are checked first and can return 0
 * before any rule runs. Every rule returns a fixed bonus or 0, except the bulk-header rule, whose
 * bonus grows with the header count.
 */
#include "vantory/email_inbox/confidence/confidence.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string_view>

#include "confidence/rules.h"
#include "vantory/email_inbox/address.h"
#include "vantory/util/saturating_add.h"
#include "vantory/util/text.h"

namespace vantory::email_inbox::confidence {

namespace {

const std::vector<std::string>* values(const EmailSlice& message, HeaderField field) {
  const auto it = message.headers.find(field);
  return it == message.headers.end() ? nullptr : &it->second;
}

constexpr std::uint8_t single_recipient_value = 20;

// A group counts as one entry of the To list, so a single group of many members still scores 20.
// An absent To scores nothing.
std::uint8_t single_recipient_modifier(const EmailSlice& message) {
  return message.to && message.to->size() == 1 ? single_recipient_value : 0;
}

constexpr std::uint8_t max_score = 100;

}  // namespace

std::uint8_t confidence_email_is_account_related(const EmailSlice& message, bool include_trash) {
  const MessageFlags& flags = message.flags;
  if (flags.contains(MessageFlag::draft) || flags.contains(MessageFlag::answered)) return 0;
  if (!include_trash && flags.contains(MessageFlag::deleted)) return 0;

  std::uint8_t score = different_reply_to::get_confidence_modifier(message);
  score = util::saturating_add(score, local_part_keyword::get_confidence_modifier(message));
  score = util::saturating_add(score, header::get_confidence_modifier(message));
  score = util::saturating_add(score, multiple_word_subject::get_confidence_modifier(message));
  score = util::saturating_add(score, single_recipient_modifier(message));
  return score < max_score ? score : max_score;
}

namespace different_reply_to {

std::uint8_t get_confidence_modifier(const EmailSlice& message) {
  const auto* from = values(message, HeaderField::from);
  const auto* reply_to = values(message, HeaderField::reply_to);
  if (!from || !reply_to) return 0;
  const std::set<std::string_view> from_texts(from->begin(), from->end());
  const std::set<std::string_view> reply_to_texts(reply_to->begin(), reply_to->end());
  return from_texts == reply_to_texts ? 0 : 25;
}

}  // namespace different_reply_to

namespace local_part_keyword {

constexpr std::array<std::string_view, 8> keywords{"no-reply", "noreply", "support",    "service",
                                                   "account",  "info",    "donotreply", "verify"};

std::uint8_t get_confidence_modifier(const EmailSlice& message) {
  for (const std::string_view address : extract_raw_addresses(message.from)) {
    const auto parts = split_address(address);
    if (!parts) continue;
    for (const std::string_view keyword : keywords) {
      if (parts->first.find(keyword) != std::string::npos) return 15;
    }
  }
  return 0;
}

}  // namespace local_part_keyword

namespace header {

constexpr std::array<HeaderField, 13> bulk_headers{
    HeaderField::list_unsubscribe,  HeaderField::list_unsubscribe_post,
    HeaderField::list_help,         HeaderField::list_id,
    HeaderField::auto_submitted,    HeaderField::x_business_group,
    HeaderField::x_shop_app,        HeaderField::x_notifications,
    HeaderField::x_feedback_id,     HeaderField::x_amazon_mail_relay_type,
    HeaderField::x_amazon_metadata, HeaderField::x_ppp_message_id,
    HeaderField::x_ppp_vhost,
};

std::uint8_t get_confidence_modifier(const EmailSlice& message) {
  unsigned n = 0;
  for (const HeaderField field : bulk_headers) n += message.headers.contains(field) ? 1 : 0;
  if (n == 0) return 0;
  // In single precision: the values the scores were tuned with.
  const float value = std::ceil(std::pow(static_cast<float>(n), 0.75f) * 3.0f);
  return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

}  // namespace header

namespace multiple_word_subject {

bool has_two_words(std::string_view text) {
  unsigned words = 0;
  bool in_word = false;
  // decode_utf8 moves pos past each character. A word starts at each non-space character that
  // follows a space or the start of the text, so " Your order" is true and " Welcome " is false.
  for (std::size_t pos = 0; pos < text.size();) {
    const bool space = util::is_unicode_white_space(util::decode_utf8(text, pos));
    if (!space && !in_word && ++words == 2) return true;
    in_word = !space;
  }
  return false;
}

std::uint8_t get_confidence_modifier(const EmailSlice& message) {
  const auto* subjects = values(message, HeaderField::subject);
  if (!subjects) return 0;
  for (const std::string& subject : *subjects) {
    // Any one Subject value with two words is enough, and the bonus of 10 is given once.
    if (has_two_words(subject)) return 10;
  }
  return 0;
}

}  // namespace multiple_word_subject

}  // namespace vantory::email_inbox::confidence
