// Asking the language model whether a message belongs to an account, and
// what the answer is worth: the steps of `evaluate_with_llm`. Everything
// here is a plain function; the model itself is passed in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vantory/email_inbox/llm/error.h"
#include "vantory/email_inbox/llm/evaluation.h"
#include "vantory/llm/ffi/platform.h"
#include "vantory/llm/generator.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/result.h"

namespace vantory::email_inbox::llm {

enum class AccountRelationship : std::uint8_t { yes, no, maybe };

inline constexpr std::array<std::string_view, 3> account_relationship_names{"yes", "no", "maybe"};
constexpr std::span<const std::string_view> json_variant_names(util::json::Tag<AccountRelationship>) {
  return account_relationship_names;
}

// The model's answer. Both keys may be missing or null; others are ignored.
struct Classification {
  std::optional<std::string> username;
  std::optional<AccountRelationship> is_account_related;

  static constexpr std::string_view json_name = "Classification";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("username", &Classification::username),
                      json::field("is_account_related", &Classification::is_account_related)};
  }
  friend bool operator==(const Classification&, const Classification&) = default;
};

// The instructions sent with every message.
extern const std::string_view classification_prompt;

// Strips white space and the Markdown code fences models like to wrap JSON
// in: "```json" and "```" at the start (each as often as it repeats), "```"
// at the end. Nothing else is removed.
std::string_view clean_reply(std::string_view reply);

// Cleans a reply and reads it; anything but one JSON classification (white
// space aside) is `invalid_format` with the reader's text.
Result<Classification, LLMClassificationError> read_classification(std::string_view reply);

// Sends the message text with the prompt and reads the answer.
Result<Classification, LLMClassificationError> classify_message(
    std::string_view text, const ::vantory::llm::Generator& generate = ::vantory::llm::ffi::platform::respond);

// 10 for "yes", 5 for "maybe", 0 for "no" or no answer.
std::uint8_t relationship_value(std::optional<AccountRelationship> relationship);

// A user name the body does not hold byte for byte is dropped (the model must
// not invent one); an empty one is kept. The adjustment is the relationship
// value, plus 4 when a user name was kept or the answer was "no" or none.
LLMEvaluation evaluate_classification(Classification classification, std::string_view body);

}  // namespace vantory::email_inbox::llm
