/*
 * Asks the language model whether a message belongs to an account and reads its answer. The prompt
 * and the message text are sent through the given generator, and the reply is stripped of
 * surrounding white space and code fences before being read as JSON into a Classification.
 */
#include "llm/classify.h"

#include <utility>

#include "vantory/llm/respond.h"
#include "vantory/util/text.h"

namespace vantory::email_inbox::llm {

namespace {

// The "```json" fence is stripped before the bare one; the other way round, "```json" would lose
// its backticks and leave "json" in front of the object.
constexpr std::string_view json_fence = "```json";
constexpr std::string_view bare_fence = "```";

}  // namespace

const std::string_view classification_prompt =
    "\n"
    "Analyze the following email and determine if it is associated with an account on an online platform and not a personal email.\n"
    "If it is account-related, extract the username associated with the account.\n"
    "\n"
    "Rules:\n"
    "1. Only extract information explicitly present in the email. Do not infer, guess, or fabricate anything.\n"
    "2. Reply only with the JSON object below. Fill values you can extract; if a value is missing, use null (the JSON null value).\n"
    "3. The username may be an actual username, a customer number, or a similar identifier. Never use the email address itself as the username.\n"
    "4. If no account-related information is found, return an empty JSON object: {}.\n"
    "5. Do not add any text outside the JSON object. Do not include quotes around null.\n"
    "\n"
    "JSON format, MUST BE FOLLOWED EXACTLY:\n"
    "{\n"
    "    \"username\": \"<username or null>\",\n"
    "    \"is_account_related\": <yes|no|maybe or null>\n"
    "}\n";

std::string_view clean_reply(std::string_view reply) {
  // For "```json\n{}\n```": trimmed, "```json" goes, no "```" prefix is left, the trailing "```"
  // goes, and the last trim leaves "{}". No white space is trimmed between removing fences.
  std::string_view s = util::trim_unicode_white_space(reply);
  while (s.starts_with(json_fence)) s.remove_prefix(json_fence.size());
  while (s.starts_with(bare_fence)) s.remove_prefix(bare_fence.size());
  while (s.ends_with(bare_fence)) s.remove_suffix(bare_fence.size());
  return util::trim_unicode_white_space(s);
}

Result<Classification, LLMClassificationError> read_classification(std::string_view reply) {
  auto read = util::json::read_text<Classification>(clean_reply(reply));
  // A reply the JSON reader rejects becomes InvalidFormat carrying the reader's own error text.
  if (!read) return Err{LLMClassificationError{InvalidFormat{read.error().to_string()}}};
  return std::move(read).value();
}

Result<Classification, LLMClassificationError> classify_message(std::string_view text,
                                                                const ::vantory::llm::Generator& generate) {
  // A failure of the model itself is kept as Llm, apart from a reply that came back but cannot be
  // read.
  auto reply = ::vantory::llm::respond(std::string(classification_prompt), std::string(text), generate);
  if (!reply) return Err{LLMClassificationError{Llm{std::move(reply).error()}}};
  return read_classification(*reply);
}

}  // namespace vantory::email_inbox::llm
