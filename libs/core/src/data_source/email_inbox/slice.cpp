#include "data_source/email_inbox/slice.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vantory/email_inbox/address.h"
#include "vantory/email_inbox/confidence/confidence.h"
#include "vantory/email_inbox/llm/evaluation.h"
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
  return message.headers.contains(HeaderField::list_unsubscribe) ||
         message.headers.contains(HeaderField::list_unsubscribe_post);
}

// At most the bytes a text takes in the answer's JSON: a control character
// is written as an escape of six, a quote or a backslash as two, and a
// byte of a character beyond ASCII as three at most (a byte that is no
// UTF-8 becomes a replacement character).
std::size_t answer_bytes(std::string_view text) {
  std::size_t n = 2;  // the quotes
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    n += u < 0x20 ? 6 : c == '"' || c == '\\' ? 2 : u >= 0x80 ? 3 : 1;
  }
  return n;
}

// At most what one slice of the message adds to the answer, as an account
// of its own. The origin is written once for each value of the account the
// slice supports: its service, its e-mail address and the identifier that
// repeats it, its user name (and the identifier when there is no address),
// and with a last use the last use and the two usage marks. The address
// and the user name are written twice (a value and the identifier), and the
// service's texts: the domain as its name and website, or a registered
// service's (`service_texts`, the registry's longest); and the keys and
// figures of the records.
std::size_t slice_answer_bytes(std::size_t meta_bytes, std::optional<std::string_view> email,
                               const std::optional<ConfidentValue<std::string>>& username, bool last_use,
                               std::string_view domain, std::size_t service_texts) {
  constexpr std::size_t records = 768;
  std::size_t origins = 1;
  if (email) origins += 2;
  if (username) origins += email ? 1 : 2;
  if (last_use) origins += 3;
  std::size_t n = records + service_texts + origins * meta_bytes + 2 * answer_bytes(domain);
  if (email) n += 2 * answer_bytes(*email);
  if (username) n += 2 * answer_bytes(username->value);
  return n;
}

std::size_t meta_answer_bytes(const Meta& meta) {
  constexpr std::size_t keys = 96;  // {"type":"email_inbox","meta":{"host":…,"used_llm":false}}
  return keys + answer_bytes(meta.host) + answer_bytes(meta.username) + answer_bytes(meta.mailbox) +
         (meta.subject ? answer_bytes(*meta.subject) : 0);
}

std::optional<std::string> first_subject(const EmailSlice& message) {
  const auto found = message.headers.find(HeaderField::subject);
  if (found == message.headers.end()) return std::nullopt;
  return found->second.front();
}

// Where a message's slices take what they add to the answer: its own
// share for slices of an ordinary size, then the discovery's pool, always
// within the message's own limits.
class MessageAllowance {
 public:
  enum class Refusal { none, message, discovery };

  explicit MessageAllowance(AnswerAllowance& discovery) : discovery_(&discovery) {}

  // Takes what a next slice adds, or says whose limit refuses it.
  Refusal take(std::size_t bytes) {
    if (slices_ == max_slices_per_message || max_answer_bytes_per_message - taken_ < bytes) return Refusal::message;
    if (bytes <= ordinary_slice_answer_bytes && bytes <= share_left_) {
      share_left_ -= bytes;
    } else if (!discovery_->take(bytes)) {
      return Refusal::discovery;
    }
    taken_ += bytes;
    ++slices_;
    return Refusal::none;
  }

 private:
  AnswerAllowance* discovery_;
  std::size_t share_left_ = answer_share_per_message;
  std::size_t taken_ = 0;
  std::size_t slices_ = 0;
};

// The pairs left out are the message's all the same: never dropped without a word.
void log_left_out(MessageAllowance::Refusal refusal, std::size_t kept, std::size_t pairs) {
  const std::string counts =
      std::to_string(kept) + " of its " +
      (pairs > max_slices_per_message ? "more than " + std::to_string(max_slices_per_message) : std::to_string(pairs)) +
      " account slices were kept";
  if (refusal == MessageAllowance::Refusal::message) {
    util::log::warning("a message pairs more recipients with sender domains than one message may add to a discovery: " +
                       counts);
  } else {
    util::log::warning("the messages of this discovery have added all that messages may add beyond their own shares: " +
                       counts);
  }
}

Outcomes make_slices(const EmailSlice& message, const Config& config, AnswerAllowance& allowance, std::uint8_t score,
                     const std::optional<LLMEvaluation>& evaluation) {
  Outcomes out;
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
    recipients.emplace_back(std::nullopt);
  }

  std::optional<ConfidentValue<std::string>> username;
  // An empty name identifies nobody: it would join unrelated messages.
  if (evaluation && evaluation->username && !evaluation->username->empty()) {
    username = ConfidentValue<std::string>{*evaluation->username, evaluation->username_confidence};
  }
  std::optional<ConfidentValue<util::DateTime>> last_use;
  if (!is_newsletter(message)) last_use = ConfidentValue<util::DateTime>{message.date, last_use_confidence(score)};
  Meta origin{config.imap_config.host, config.imap_config.username, message.mailbox, first_subject(message),
              evaluation.has_value()};
  const std::size_t meta_bytes = meta_answer_bytes(origin);
  // Made once: every slice of the message shares it.
  const AccountSliceMeta meta(std::move(origin));

  const std::size_t pairs = recipients.size() > max_slices_per_message / domains.size()
                                ? max_slices_per_message + 1  // more than are kept, however many
                                : recipients.size() * domains.size();
  out.reserve(std::min(pairs, max_slices_per_message));
  MessageAllowance room(allowance);
  const MessageAllowance::Refusal refusal = [&]() {
    for (const std::optional<std::string_view>& recipient : recipients) {
      std::optional<ConfidentValue<std::string>> email;
      if (recipient) email = ConfidentValue<std::string>{std::string(*recipient), email_confidence(score)};
      for (const std::string& domain : domains) {
        const std::size_t bytes = slice_answer_bytes(meta_bytes, recipient, username, last_use.has_value(), domain,
                                                     allowance.longest_service_texts());
        if (const auto refused = room.take(bytes); refused != MessageAllowance::Refusal::none) {
          return refused;
        }
        out.emplace_back(AccountSlice{email, username, ServiceHint::domain({domain, false}), meta, last_use});
      }
    }
    return MessageAllowance::Refusal::none;
  }();
  if (refusal != MessageAllowance::Refusal::none) log_left_out(refusal, out.size(), pairs);
  return out;
}

// Each case of the evaluation's error is an element error of the source as
// it is: the same tag with the same details.
CollectElementError element_error(::vantory::email_inbox::llm::LLMEvaluationError error) {
  return std::visit([](auto&& e) -> CollectElementError { return std::move(e); }, std::move(error));
}

}  // namespace

Confidence email_confidence(std::uint8_t score) { return util::saturating_add(score, slice_confidence_offset); }

Confidence last_use_confidence(std::uint8_t score) {
  // ceil(score × 7 / 4), exactly.
  const auto scaled = static_cast<Confidence>(std::min((unsigned{score} * 7 + 3) / 4, unsigned{certain}));
  return util::saturating_add(scaled, slice_confidence_offset);
}

Outcomes extract_elements(EmailSlice message, const Config& config, AnswerAllowance& allowance,
                          const LanguageModel& model) {
  namespace confidence = ::vantory::email_inbox::confidence;
  const std::uint8_t score = confidence::confidence_email_is_account_related(message, config.include_trash);
  if (score >= confidence::acceptance_threshold) return make_slices(message, config, allowance, score, std::nullopt);
  if (score < confidence::language_model_floor || !config.use_llm) return {};

  auto evaluation = ::vantory::email_inbox::llm::evaluate_with_llm(message, model.availability, model.generate);
  if (!evaluation) {
    Outcomes out;
    out.emplace_back(Err{element_error(std::move(evaluation).error())});
    return out;
  }
  if (unsigned{score} + evaluation->confidence_adjustment < confidence::acceptance_threshold) return {};
  return make_slices(message, config, allowance, score, std::move(evaluation).value());
}

}  // namespace vantory::core::data_source::email_inbox
