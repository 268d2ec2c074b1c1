/*
 * Turns one fetched e-mail into account slices. extract_elements scores the message: a score at or
 * above the acceptance threshold is taken at once, a score in the band from the language-model
 * floor up to the threshold goes to the model when the configuration allows it, and anything else
 * is dropped. make_slices pairs every recipient with every sender domain and asks the shared
 * AnswerAllowance::Source for room before keeping each pair. Confidences come from the score
 * through saturating adds. log_answer reports the source's totals and cuts once, at the end of a
 * collection.
 */
#include "data_source/email_inbox/slice.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vantory/email_inbox/address.h"
#include "vantory/email_inbox/confidence/confidence.h"
#include "vantory/email_inbox/llm/evaluation.h"
#include "vantory/util/json/value.h"
#include "vantory/util/log.h"
#include "vantory/util/saturating_add.h"

namespace vantory::core::data_source::email_inbox {

namespace {

using ::vantory::email_inbox::EmailSlice;
using ::vantory::email_inbox::HeaderField;
using ::vantory::email_inbox::llm::LLMEvaluation;
using Outcomes = std::vector<Result<AccountSlice, CollectElementError>>;

// A newsletter arrives whether or not the account is used, so its date says
// nothing about the last use.
bool is_newsletter(const EmailSlice& message) {
  // Either of the two list-unsubscribe headers is enough to mark the message as a newsletter.
  return message.headers.contains(HeaderField::list_unsubscribe) ||
         message.headers.contains(HeaderField::list_unsubscribe_post);
}

// Takes only the first value recorded under the Subject header; a message without that header has
// no subject.
std::optional<std::string> first_subject(const EmailSlice& message) {
  const auto found = message.headers.find(HeaderField::subject);
  if (found == message.headers.end()) return std::nullopt;
  return found->second.front();
}

Outcomes make_slices(const EmailSlice& message, const Config& config, AnswerAllowance::Source& answer,
                     std::uint8_t score, const std::optional<LLMEvaluation>& evaluation) {
  Outcomes out;
  // Without a sender domain there is no service to name, so the message gives no outcomes at all.
  const std::vector<std::string> domains = ::vantory::email_inbox::sender_domains(message);
  if (domains.empty()) return out;

  // Without a To header the slices have no e-mail address; an empty To
  // (only Bcc recipients) has no recipient and gives nothing.
  std::vector<std::optional<std::string_view>> recipients;
  if (message.to) {
    for (const std::string_view address : ::vantory::email_inbox::extract_raw_addresses(*message.to)) {
      recipients.emplace_back(address);
    }
  } else {
    // A single empty recipient stands for the missing To header, so each sender domain still
    // yields one slice, only without an e-mail address.
    recipients.emplace_back(std::nullopt);
  }

  std::optional<ConfidentValue<std::string>> username;
  // An empty name identifies nobody: it would join unrelated messages.
  if (evaluation && evaluation->username && !evaluation->username->empty()) {
    username = ConfidentValue<std::string>{*evaluation->username, evaluation->username_confidence};
  }
  std::optional<ConfidentValue<util::DateTime>> last_use;
  // A newsletter's slices carry no last use; any other message offers its date, with a confidence
  // derived from the score.
  if (!is_newsletter(message)) last_use = ConfidentValue<util::DateTime>{message.date, last_use_confidence(score)};
  // Made once: every slice of the message shares it.
  Meta origin{config.imap_config.host, config.imap_config.username, message.mailbox, first_subject(message),
              evaluation.has_value()};
  // Counted before `origin` is moved into `meta`, while its strings are still readable.
  const std::size_t origin_bytes = origin_answer_bytes(origin);
  const AccountSliceMeta meta(std::move(origin));

  // Recipient by recipient, and for each every sender domain.
  const std::size_t pairs = recipients.size() * domains.size();
  const auto shape_of = [&](std::size_t k) {
    return SliceShape{recipients[k / domains.size()],
                      username ? std::optional<std::string_view>(username->value) : std::nullopt,
                      domains[k % domains.size()], last_use.has_value(), origin_bytes};
  };
  // The allowance learns the pair count and how to shape any pair; in the loop, the first refusal
  // ends this message's slices, so later pairs (later recipients) are the ones dropped.
  AnswerAllowance::Message room(answer, pairs, std::cref(shape_of));
  // Reserves no more than the per-message slice cap, even when there are far more pairs.
  out.reserve(std::min(pairs, answer_limits.message_slices));
  for (std::size_t k = 0; k < pairs; ++k) {
    if (room.take(shape_of(k)) != AnswerAllowance::Refusal::none) break;
    const std::optional<std::string_view>& recipient = recipients[k / domains.size()];
    std::optional<ConfidentValue<std::string>> email;
    // An empty recipient leaves the slice's e-mail empty; a present one is copied out of the
    // message.
    if (recipient) email = ConfidentValue<std::string>{std::string(*recipient), email_confidence(score)};
    out.emplace_back(AccountSlice{std::move(email), username, ServiceHint::domain({domains[k % domains.size()], false}),
                                  meta, last_use});
  }
  return out;
}

// Each case of the evaluation's error is an element error of the source as
// it is: the same tag with the same details.
CollectElementError element_error(::vantory::email_inbox::llm::LLMEvaluationError error) {
  // Moves whichever case the error holds straight into CollectElementError, so each case must
  // convert to it directly.
  return std::visit([](auto&& e) -> CollectElementError { return std::move(e); }, std::move(error));
}

}  // namespace

// Adds the fixed keys to each string's JSON literal size; a missing subject counts the four bytes
// of null. used_llm is counted as false, five bytes, which is not less than the four of true.
std::size_t origin_answer_bytes(const Meta& origin) {
  constexpr std::string_view keys =
      R"~({"type":"email_inbox","meta":{"host":,"username":,"mailbox":,"subject":,"used_llm":false}})~";
  const auto literal = [](std::string_view text) { return util::json::string_literal_bytes(text); };
  return keys.size() + literal(origin.host) + literal(origin.username) + literal(origin.mailbox) +
         (origin.subject ? literal(*origin.subject) : std::string_view("null").size());
}

// Score 30 gives 80; score 220 would give 270 and stops at 255.
Confidence email_confidence(std::uint8_t score) { return util::saturating_add(score, slice_confidence_offset); }

// Score 36: (36 × 7 + 3) / 4 = 255 / 4 = 63, then 63 + 50 = 113. The scaled value is capped at
// certain before the offset is added.
Confidence last_use_confidence(std::uint8_t score) {
  // ceil(score × 7 / 4), exactly.
  const auto scaled = static_cast<Confidence>(std::min((unsigned{score} * 7 + 3) / 4, unsigned{certain}));
  return util::saturating_add(scaled, slice_confidence_offset);
}

Outcomes extract_elements(EmailSlice message, const Config& config, AnswerAllowance::Source& answer,
                          const LanguageModel& model) {
  namespace confidence = ::vantory::email_inbox::confidence;
  const std::uint8_t score = confidence::confidence_email_is_account_related(message, config.include_trash);
  // A message at or above the threshold never reaches the model and carries no evaluation.
  if (score >= confidence::acceptance_threshold) return make_slices(message, config, answer, score, std::nullopt);
  // Below the floor, or with the model turned off, the message gives an empty list.
  if (score < confidence::language_model_floor || !config.use_llm) return {};

  auto evaluation = ::vantory::email_inbox::llm::evaluate_with_llm(message, model.availability, model.generate);
  if (!evaluation) {
    Outcomes out;
    // A failed evaluation is the message's one outcome, an error, rather than an empty list.
    out.emplace_back(Err{element_error(std::move(evaluation).error())});
    return out;
  }
  // The model's adjustment is added to the score and tested against the same threshold; a message
  // still short of it gives nothing.
  if (unsigned{score} + evaluation->confidence_adjustment < confidence::acceptance_threshold) return {};
  // Slices are built from the unadjusted score; the evaluation contributes only the username and
  // the used_llm mark.
  return make_slices(message, config, answer, score, std::move(evaluation).value());
}

void log_answer(const AnswerAllowance::Source& answer) {
  const AnswerAllowance::Counts& counts = answer.counts();
  // Checks the level first so the message string is built only when it will be written.
  if (util::log::enabled(util::log::Level::info)) {
    util::log::info("the messages of an e-mail source made " + std::to_string(counts.slices) +
                    " account slices, which add at most " + std::to_string(counts.bytes) +
                    " bytes to the discovery's answer");
  }
  // Left out for what they would have added, never without a word; once
  // for the source, not once a message.
  constexpr std::array<std::string_view, 3> limits{
      "more recipients paired with sender domains than one message may add",
      "more than messages may add together beyond their own shares",
      "more than the mail of one discovery may add",
  };
  std::string parts;
  // Entry i of `limits` describes counter i of messages_cut and slices_left_out; only limits that
  // cut something are reported, joined by "; ".
  for (std::size_t i = 0; i < limits.size(); ++i) {
    if (counts.messages_cut[i] == 0) continue;
    parts += (parts.empty() ? "" : "; ") + std::to_string(counts.slices_left_out[i]) + " account slices of " +
             std::to_string(counts.messages_cut[i]) + " messages for " + std::string(limits[i]);
  }
  // One warning for the whole source, and only when some limit left slices out.
  if (!parts.empty()) {
    util::log::warning("the answer of a discovery left out what an e-mail source's messages would have added: " +
                       parts + " (" + std::to_string(counts.slices) + " account slices were kept)");
  }
}

}  // namespace vantory::core::data_source::email_inbox
