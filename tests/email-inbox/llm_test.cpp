/*
 * Checks the classification side of the model: the fixed prompt, how a model's reply is cleaned of
 * code fences and then read strictly into a Classification, and how a Classification and the
 * message body give an LLMEvaluation. classify_message and evaluate_with_llm are driven with
 * generator lambdas that record or count their calls, so the tests can see what reaches the model
 * and when it is not asked at all. describe turns each result into a short text so that the cases
 * can be compared as strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "llm/classify.h"

namespace vantory::email_inbox::llm {
namespace {

namespace json = util::json;

// Gives "user <name>" or "no user", then the relationship's name or "none"; for an error, "error "
// and its JSON.
std::string describe(const Result<Classification, LLMClassificationError>& r) {
  if (!r) return "error " + json::to_text(r.error()).value();
  std::string out = r->username ? "user " + *r->username : "no user";
  out += r->is_account_related
             ? std::string(" ") + std::string(account_relationship_names[static_cast<int>(*r->is_account_related)])
             : " none";
  return out;
}

TEST(Classification, PromptIsTheFixedInstructionText) {
  // Pins the prompt's length and its two ends, so any edit to its text shows here.
  EXPECT_EQ(classification_prompt.size(), 875u);
  EXPECT_TRUE(classification_prompt.starts_with("\nAnalyze the following email"));
  EXPECT_TRUE(classification_prompt.ends_with(
      "{\n    \"username\": \"<username or null>\",\n    \"is_account_related\": <yes|no|maybe or null>\n}\n"));
}

TEST(Classification, RepliesAreCleanedThenReadStrictly) {
  struct Case {
    std::string reply;
    std::string expected;
  };
  const Case cases[] = {
      {"```json\n{\"username\": \"octo\", \"is_account_related\": \"yes\"}\n```", "user octo yes"},
      {"  \n```json```json```\n{}\n``````  ", "no user none"},
      {"```\n{\"username\": null, \"is_account_related\": null}\n```", "no user none"},
      {R"({"is_account_related": {"maybe": null}, "extra": [1, 2]})", "no user maybe"},
      {R"(["c-12345", "no"])", "user c-12345 no"},
      {R"({"username": ""})", "user  none"},
      // The prompt's template taken literally is not JSON.
      {"{\n    \"username\": \"octo\",\n    \"is_account_related\": yes\n}", "error"},
      // Only the two fences are removed: no other language name, nothing in the middle.
      {"```JSON\n{}\n```", "error"},
      {"{}\n```\n{}", "error"},
      {"Here you go: {}", "error"},
      {"{} Hope this helps.", "error"},
      {R"({"username": "a", "username": "b"})", "error"},
      {R"({"is_account_related": "probably"})", "error"},
      {R"(["octo"])", "error"},
      {"", "error"},
  };
  for (const auto& c : cases) {
    const std::string got = describe(read_classification(c.reply));
    if (c.expected == "error") {
      // Error texts differ per case, so only the invalid_format prefix is compared.
      EXPECT_TRUE(got.starts_with(R"(error {"type":"invalid_format","details":")")) << c.reply << " -> " << got;
    } else {
      EXPECT_EQ(got, c.expected) << c.reply;
    }
  }
}

TEST(Classification, InvalidFormatCarriesTheReadersText) {
  const auto r = read_classification(R"({"is_account_related": "probably"})");
  ASSERT_FALSE(r);
  const auto* invalid = std::get_if<InvalidFormat>(&r.error());
  ASSERT_NE(invalid, nullptr);
  // The details are the reader's own message, position included.
  EXPECT_EQ(invalid->details, "unknown variant `probably`, expected one of `yes`, `no`, `maybe` at line 1 column 24");
}

// The user name is kept only if it occurs in the body, matched case-sensitively. Confidence is 10
// for yes, 5 for maybe and 0 otherwise. The adjustment adds 4 to a yes or maybe when the name is
// kept, so yes with "octo_cat" gives 14; a no or a missing answer always gives 4.
TEST(Classification, AdjustmentFollowsTheAnswerAndTheUserNameCheck) {
  const std::string body = "Hello octo_cat, your customer number is C-1234.";
  struct Case {
    std::optional<std::string> username;
    std::optional<AccountRelationship> related;
    std::optional<std::string> kept;
    int confidence;
    int adjustment;
  };
  using R = AccountRelationship;
  const Case cases[] = {
      {"octo_cat", R::yes, "octo_cat", 10, 14},
      {std::nullopt, R::yes, std::nullopt, 10, 10},
      {"C-1234", R::maybe, "C-1234", 5, 9},
      {std::nullopt, R::maybe, std::nullopt, 5, 5},
      // Letter case counts: the model must not have rewritten it.
      {"Octo_Cat", R::maybe, std::nullopt, 5, 5},
      {"ghost", R::yes, std::nullopt, 10, 10},
      {"octo_cat", R::no, "octo_cat", 0, 4},
      {std::nullopt, R::no, std::nullopt, 0, 4},
      {std::nullopt, std::nullopt, std::nullopt, 0, 4},
      // An empty user name occurs in every text.
      {"", R::yes, "", 10, 14},
  };
  for (const auto& c : cases) {
    const LLMEvaluation e = evaluate_classification(Classification{c.username, c.related}, body);
    EXPECT_EQ(e,
              (LLMEvaluation{c.kept, static_cast<std::uint8_t>(c.confidence), static_cast<std::uint8_t>(c.adjustment)}))
        << c.username.value_or("<none>") << " " << (c.related ? static_cast<int>(*c.related) : -1);
  }
}

TEST(Classification, ClassifyMessageSendsThePromptAndTheText) {
  std::string seen_instructions, seen_input;
  const ::vantory::llm::Generator model = [&](std::string instructions, std::string input) -> ::vantory::llm::Reply {
    seen_instructions = std::move(instructions);
    seen_input = std::move(input);
    // The reply ends in a newline after the fence, which the cleaning also removes.
    return std::string("```json\n{\"username\": \"octo\", \"is_account_related\": \"yes\"}\n```\n");
  };
  const auto r = classify_message("Welcome, octo!", model);
  EXPECT_EQ(describe(r), "user octo yes");
  // The prompt goes as the instructions and the message text as the input, unchanged.
  EXPECT_EQ(seen_instructions, classification_prompt);
  EXPECT_EQ(seen_input, "Welcome, octo!");

  const auto failed =
      classify_message("x", [](std::string, std::string) -> ::vantory::llm::Reply { return Err{std::string("busy")}; });
  EXPECT_EQ(describe(failed), R"(error {"type":"llm","details":{"type":"generation","details":"busy"}})");
}

TEST(Classification, EvaluateWithLlmAsksOnlyAnAvailableModelAboutABody) {
  int calls = 0;
  const ::vantory::llm::Generator model = [&](std::string, std::string) -> ::vantory::llm::Reply {
    ++calls;
    return std::string("{\"username\": \"octo\", \"is_account_related\": \"maybe\"}");
  };
  EmailSlice message;
  message.uid = 7;
  message.body = "Hi octo, confirm your account.";

  // This platform has no model: nothing is asked.
  const auto here = evaluate_with_llm(message, ::vantory::llm::availability(), model);
  ASSERT_FALSE(here);
  EXPECT_EQ(json::to_text(here.error()).value(), R"({"type":"llm_not_available","details":"device_not_eligible"})");
  EXPECT_EQ(calls, 0);

  const auto evaluated = evaluate_with_llm(message, ::vantory::llm::Availability::available, model);
  ASSERT_TRUE(evaluated);
  // "octo" occurs in the body and the answer is maybe: confidence 5, adjustment 5 + 4 = 9.
  EXPECT_EQ(*evaluated, (LLMEvaluation{"octo", 5, 9}));
  EXPECT_EQ(calls, 1);

  message.body.reset();
  // A message without a body fails with no_body carrying its UID 7 before the model is asked, so
  // calls stays 1.
  const auto bodiless = evaluate_with_llm(message, ::vantory::llm::Availability::available, model);
  ASSERT_FALSE(bodiless);
  EXPECT_EQ(json::to_text(bodiless.error()).value(), R"({"type":"no_body","details":7})");
  EXPECT_EQ(calls, 1);

  message.body = "text";
  // A reply that is not JSON becomes invalid_format inside the llm error.
  const auto unreadable =
      evaluate_with_llm(message, ::vantory::llm::Availability::available,
                        [](std::string, std::string) -> ::vantory::llm::Reply { return std::string("yes"); });
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(json::to_text(unreadable.error())
                  .value()
                  .starts_with(R"({"type":"llm","details":{"type":"invalid_format","details":")"));
}

}  // namespace
}  // namespace vantory::email_inbox::llm
