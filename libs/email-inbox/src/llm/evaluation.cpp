/*
 * Turns the model's classification of a message body into an evaluation: the answer's relationship
 * is given a value, and a user name the body does not contain is dropped. evaluate_with_llm first
 * checks that the model is available and that the message has a body.
 */
#include "vantory/email_inbox/llm/evaluation.h"

#include <utility>

#include "llm/classify.h"

namespace vantory::email_inbox::llm {

std::uint8_t relationship_value(std::optional<AccountRelationship> relationship) {
  if (!relationship) return 0;
  switch (*relationship) {
    case AccountRelationship::yes: return 10;
    case AccountRelationship::maybe: return 5;
    case AccountRelationship::no: return 0;
  }
  return 0;
}

LLMEvaluation evaluate_classification(Classification classification, std::string_view body) {
  std::optional<std::string> username = std::move(classification.username);
  // A plain byte search of the body, so letter case counts: "Alice" is dropped when the body holds
  // only "alice".
  if (username && !username->empty() && body.find(*username) == std::string_view::npos) {
    username.reset();
  }
  const std::uint8_t value = relationship_value(classification.is_account_related);
  const bool no_relationship =
      !classification.is_account_related || *classification.is_account_related == AccountRelationship::no;
  // Worked values: "yes" with a kept user name gives 10 and 14; "maybe" without one gives 5 and 5;
  // "no" or no answer gives 0 and 4.
  const std::uint8_t bonus = username.has_value() || no_relationship ? 4 : 0;
  return LLMEvaluation{std::move(username), value, static_cast<std::uint8_t>(value + bonus)};
}

Result<LLMEvaluation, LLMEvaluationError> evaluate_with_llm(const EmailSlice& message,
                                                            ::vantory::llm::Availability availability,
                                                            const ::vantory::llm::Generator& generate) {
  if (availability != ::vantory::llm::Availability::available) {
    return Err{LLMEvaluationError{ModelNotAvailable{availability}}};
  }
  // A message without a body is never sent to the model.
  if (!message.body) return Err{LLMEvaluationError{MessageWithoutBody{message.uid}}};
  auto classification = classify_message(*message.body, generate);
  if (!classification) {
    return Err{LLMEvaluationError{ClassificationFailed{std::move(classification).error()}}};
  }
  return evaluate_classification(std::move(classification).value(), *message.body);
}

}  // namespace vantory::email_inbox::llm
