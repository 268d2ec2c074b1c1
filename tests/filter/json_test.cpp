/*
 * Pins the JSON text form of filter values, operators, predicates, actions and whole rules, and
 * the exact error text for bad input. Enums are adjacently tagged: either an object with "type"
 * and a payload key, in either order with unknown keys ignored, or a two-element array of tag and
 * payload. Structs read from objects or from arrays in field order. Writing gives the object form
 * with keys in declared order, which the rewrite helper exposes. Errors read from text carry a
 * line and column; errors read from a parsed json::Value report lengths and tag kinds differently.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "test_support.h"
#include "vantory/filter/rule/filter_rule.h"
#include "vantory/util/json/mapping.h"

namespace vantory::filter {
namespace {

namespace json = util::json;
using operators::Operator;
using rule::Action;
using testing::Field;
using testing::utc;
using value::ValueOwned;
using P = rule::Predicate<Field>;
using Rule = rule::FilterRule<Field>;

// Reduces a read to "<ok>" or to the full error text, which for text input includes the position.
// That lets the tables hold successes and failures side by side.
template <class T>
std::string read_error(std::string_view text) {
  auto r = json::read_text<T>(text);
  if (r) return "<ok>";
  return r.error().to_string();
}

struct ErrorCase {
  std::string text;
  std::string error;  // "<ok>" when it reads
};

// Runs every case and streams the input text into any failure, so a broken row can be found.
template <class T>
void expect_errors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) EXPECT_EQ(read_error<T>(c.text), c.error) << c.text;
}

// Reads and then writes, so the result shows how a value normalises. A failed read returns the
// error prefixed with "error: ", so it cannot match an expected JSON text.
template <class T>
std::string rewrite(std::string_view text) {
  auto r = json::read_text<T>(text);
  if (!r) return "error: " + r.error().to_string();
  return json::to_text(*r).value();
}

// These texts are reused to build larger predicates and rules. The columns expected in later error
// cases depend on their exact lengths: the field object has 32 characters, the leaf 149 and the
// action 31.
constexpr std::string_view url_field = R"({"source":"visits","name":"url"})";
const std::string leaf =
    R"({"type":"operator","condition":{"field":{"source":"visits","name":"url"},"operator":{"type":"contains","options":{"type":"string","value":"login"}}}})";
const std::string action = R"({"type":"ignore","priority":10})";

TEST(ValueOwnedJson, ReadForms) {
  struct Case {
    std::string text;
    ValueOwned expected;
  };
  // Keys may come in any order, and unknown keys of any type are skipped. A float may be written
  // as an integer, even one beyond i64, and 1e-999 underflows to 0.0. A date-time with an offset
  // is converted to UTC, and the space-separated form with a UTC suffix also reads. Lists nest and
  // may mix the object and array forms.
  const Case cases[] = {
      {R"({"type":"string","value":"a\"b"})", "a\"b"},
      {R"({"value":"x","type":"string"})", "x"},
      {R"({"note":1,"type":"int","x":[{}],"value":-5,"y":null})", -5},
      {R"({"type":"int","value":-9223372036854775808})", std::numeric_limits<std::int64_t>::min()},
      {R"(["int",5])", 5},
      {R"({"type":"float","value":2})", 2.0},
      {R"({"type":"float","value":18446744073709551615})", 18446744073709551615.0},
      {R"({"type":"float","value":1e-999})", 0.0},
      {R"({"type":"date_time","value":"2024-05-01T12:00:00+02:00"})", utc("2024-05-01T10:00:00Z")},
      {R"({"type":"date_time","value":"2024-05-01 10:00:00 UTC"})", utc("2024-05-01T10:00:00Z")},
      {R"({"type":"list","value":[]})", ValueOwned::List{}},
      {R"({"type":"list","value":[{"type":"list","value":[{"type":"int","value":1}]},["float",2.5]]})",
       ValueOwned::List{ValueOwned::List{1}, 2.5}},
  };
  for (const Case& c : cases) {
    auto r = json::read_text<ValueOwned>(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error().to_string();
    EXPECT_EQ(*r, c.expected) << c.text;
  }
}

// Each position points where the problem was found. A missing field is reported at the opening
// brace, column 1. A duplicate is reported at the repeated key: after {"type":"int", that is
// column 15. An unknown tag is reported at its string, and a bad payload at its value. "number out
// of range" is reported after the number, at column 30. The payload is checked against the tag
// even when "value" comes first, which is why February 30 is reported at column 10.
TEST(ValueOwnedJson, ReadErrors) {
  expect_errors<ValueOwned>({
      {"5", "invalid type: integer `5`, expected adjacently tagged enum ValueOwned at line 1 column 1"},
      {R"("int")", "invalid type: string, expected adjacently tagged enum ValueOwned at line 1 column 1"},
      {R"({"type":"int"})", "missing field `value` at line 1 column 1"},
      {R"({"value":5})", "missing field `type` at line 1 column 1"},
      {R"({"type":"int","type":"int","value":5})", "duplicate field `type` at line 1 column 15"},
      {R"({"type":"int","value":5,"value":6})", "duplicate field `value` at line 1 column 25"},
      {R"({"type":"Int","value":5})",
       "unknown variant `Int`, expected one of `string`, `int`, `float`, `date_time`, `list` at line 1 column 9"},
      {R"({"type":5,"value":5})", "expected value at line 1 column 9"},  // a syntax error in text
      {R"({"type":"string","value":5})", "invalid type: integer `5`, expected a string at line 1 column 26"},
      {R"({"type":"int","value":5.0})", "invalid type: floating point `5.0`, expected i64 at line 1 column 23"},
      {R"({"type":"int","value":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 23"},
      {R"({"type":"float","value":null})", "invalid type: null, expected f64 at line 1 column 25"},
      {R"({"type":"float","value":"1.5"})", "invalid type: string, expected f64 at line 1 column 25"},
      {R"({"type":"float","value":1e999})", "number out of range at line 1 column 30"},
      {R"({"type":"date_time","value":5})",
       "invalid type: integer `5`, expected an RFC 3339 formatted date and time string at line 1 column 29"},
      {R"({"type":"date_time","value":"2024-05-01"})", "premature end of input at line 1 column 29"},
      {R"({"type":"date_time","value":"yesterday"})", "input contains invalid characters at line 1 column 29"},
      {R"({"value":"2024-02-30T00:00:00Z","type":"date_time"})",
       "no possible date and time matching input at line 1 column 10"},
      {R"({"type":"list","value":{}})", "invalid type: map, expected a sequence at line 1 column 24"},
      {R"({"type":"list","value":[5]})",
       "invalid type: integer `5`, expected adjacently tagged enum ValueOwned at line 1 column 25"},
      {"[]", "invalid length 0, expected adjacently tagged enum ValueOwned at line 1 column 1"},
      {R"(["int"])", "invalid length 1, expected adjacently tagged enum ValueOwned at line 1 column 1"},
      {R"(["int",5,6])", "trailing characters at line 1 column 10"},
      {R"([5,5])", "invalid type: integer `5`, expected variant identifier at line 1 column 2"},
      {R"({"type":"int","value":5,"note":[})", "expected value at line 1 column 33"},
  });
}

TEST(ValueOwnedJson, NonFiniteFloatsDoNotReadBack) {
  // A value built in memory may hold what text cannot: refused all the same.
  json::Value v = json::Value::object();
  v.add("type", "float");
  v.add("value", json::Value(std::numeric_limits<double>::infinity()));
  // Reading a json::Value directly involves no text, so this error carries no line or column.
  auto r = json::read<ValueOwned>(v);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "invalid value: floating point `inf`, expected f64");
}

TEST(ValueOwnedJson, WrittenForms) {
  struct Case {
    ValueOwned value;
    std::string text;
  };
  // In these cases every float is written with a decimal point or an exponent: 2.0 keeps ".0",
  // 1e20 and 1e-7 use exponent form while 100000.0 does not, and NaN and infinity become null,
  // which the reader refuses as f64. Date-times are written in UTC with Z. The fraction is given
  // as .500 for 1.5 s and as nine digits for 1 ns. Years beyond four digits or below zero get a
  // sign.
  const Case cases[] = {
      {"x\n\"", R"({"type":"string","value":"x\n\""})"},
      {-5, R"({"type":"int","value":-5})"},
      {2.0, R"({"type":"float","value":2.0})"},
      {0.1, R"({"type":"float","value":0.1})"},
      {-0.0, R"({"type":"float","value":-0.0})"},
      {1e20, R"({"type":"float","value":1e20})"},
      {100000.0, R"({"type":"float","value":100000.0})"},
      {1e-7, R"({"type":"float","value":1e-7})"},
      {5e-324, R"({"type":"float","value":5e-324})"},
      {std::numeric_limits<double>::quiet_NaN(), R"({"type":"float","value":null})"},
      {-std::numeric_limits<double>::infinity(), R"({"type":"float","value":null})"},
      {utc("2024-05-01T12:00:00+02:00"), R"({"type":"date_time","value":"2024-05-01T10:00:00Z"})"},
      {utc("2024-05-01T10:00:01.5Z"), R"({"type":"date_time","value":"2024-05-01T10:00:01.500Z"})"},
      {utc("2024-05-01T10:00:01.000000001Z"), R"({"type":"date_time","value":"2024-05-01T10:00:01.000000001Z"})"},
      {utc("+10000-01-01T00:00:00Z"), R"({"type":"date_time","value":"+10000-01-01T00:00:00Z"})"},
      {utc("-0001-01-01T00:00:00Z"), R"({"type":"date_time","value":"-0001-01-01T00:00:00Z"})"},
      {ValueOwned::List{1, 2.5}, R"({"type":"list","value":[{"type":"int","value":1},{"type":"float","value":2.5}]})"},
      {ValueOwned::List{ValueOwned(ValueOwned::List{})}, R"({"type":"list","value":[{"type":"list","value":[]}]})"},
  };
  for (const Case& c : cases) EXPECT_EQ(json::to_text(c.value).value(), c.text);

  // What is written reads back, offsets and fractions included.
  EXPECT_EQ(rewrite<ValueOwned>(R"({"value":"2024-05-01T10:00:01.5+02:00","type":"date_time"})"),
            R"({"type":"date_time","value":"2024-05-01T08:00:01.500Z"})");
  EXPECT_EQ(rewrite<ValueOwned>(R"({"type":"float","value":2})"), R"({"type":"float","value":2.0})");
}

// The options payload is a full ValueOwned, so it may itself use the array form. Tags are lower
// snake case and matched with case sensitivity. A bad payload is reported at column 28, where the
// options value begins.
TEST(OperatorJson, Forms) {
  expect_errors<Operator>({
      {R"({"type":"equals","options":{"type":"int","value":1}})", "<ok>"},
      {R"({"options":{"type":"int","value":1},"type":"contains"})", "<ok>"},
      {R"(["equals",{"type":"int","value":1}])", "<ok>"},
      {R"(["equals",["int",1]])", "<ok>"},
      {R"({"type":"Equals","options":{"type":"int","value":1}})",
       "unknown variant `Equals`, expected one of `equals`, `greater_than`, `less_than`, `starts_with`, "
       "`ends_with`, `contains` at line 1 column 9"},
      {R"({"type":"equals"})", "missing field `options` at line 1 column 1"},
      {R"({"type":"equals","options":5})",
       "invalid type: integer `5`, expected adjacently tagged enum ValueOwned at line 1 column 28"},
      {"3", "invalid type: integer `3`, expected adjacently tagged enum Operator at line 1 column 1"},
      {"[]", "invalid length 0, expected adjacently tagged enum Operator at line 1 column 1"},
  });
  EXPECT_EQ(json::to_text(Operator::greater_than(utc("2024-01-01T00:00:00Z"))).value(),
            R"({"type":"greater_than","options":{"type":"date_time","value":"2024-01-01T00:00:00Z"}})");
  EXPECT_EQ(rewrite<Operator>(R"(["ends_with",["string","x"]])"),
            R"({"type":"ends_with","options":{"type":"string","value":"x"}})");
}

// An operator holds a condition record with field and operator, and/or hold arrays of predicates,
// and not holds one predicate. An empty and/or is valid. A not with an empty array fails, because
// the array is read as a tagged predicate of length 0. The condition object opens at column 32, so
// the second "field" key follows the 32-character field at column 74.
TEST(PredicateJson, Forms) {
  const std::string field = std::string(url_field);
  const std::string op = R"({"type":"equals","options":{"type":"int","value":1}})";
  expect_errors<P>({
      {leaf, "<ok>"},
      {R"({"condition":{"operator":)" + op + R"(,"field":)" + field + R"(,"x":1},"type":"operator"})", "<ok>"},
      {R"({"type":"and","condition":[]})", "<ok>"},
      {R"({"type":"not","condition":{"type":"or","condition":[]}})", "<ok>"},
      {R"(["not",["and",[]]])", "<ok>"},
      {R"({"type":"operator"})", "missing field `condition` at line 1 column 1"},
      {R"({"condition":[]})", "missing field `type` at line 1 column 1"},
      {R"({"type":"and","type":"and","condition":[]})", "duplicate field `type` at line 1 column 15"},
      {R"({"type":"and","condition":[],"condition":[]})", "duplicate field `condition` at line 1 column 30"},
      {R"({"type":"xor","condition":[]})",
       "unknown variant `xor`, expected one of `operator`, `and`, `or`, `not` at line 1 column 9"},
      {R"({"type":"And","condition":[]})",
       "unknown variant `And`, expected one of `operator`, `and`, `or`, `not` at line 1 column 9"},
      {R"({"type":"and","condition":{}})", "invalid type: map, expected a sequence at line 1 column 27"},
      {R"({"type":"not","condition":[]})",
       "invalid length 0, expected adjacently tagged enum Predicate at line 1 column 27"},
      {"null", "invalid type: null, expected adjacently tagged enum Predicate at line 1 column 1"},
      // The condition record: an object only.
      {R"({"type":"operator","condition":[)" + field + "," + op + "]}",
       "invalid type: sequence, expected struct variant Predicate::Operator at line 1 column 32"},
      {R"({"type":"operator","condition":"x"})",
       "invalid type: string, expected struct variant Predicate::Operator at line 1 column 32"},
      {R"({"type":"operator","condition":{}})", "missing field `field` at line 1 column 32"},
      {R"({"type":"operator","condition":{"operator":)" + op + "}}", "missing field `field` at line 1 column 32"},
      {R"({"type":"operator","condition":{"field":)" + field + "}}", "missing field `operator` at line 1 column 32"},
      {R"({"type":"operator","condition":{"field":)" + field + R"(,"field":)" + field + "}}",
       "duplicate field `field` at line 1 column 74"},
      {R"({"type":"operator","condition":{"field":{"source":"visits","name":"nope"},"operator":)" + op + "}}",
       "unknown variant `nope`, expected one of `url`, `date`, `tags`, `user` at line 1 column 67"},
      {R"({"type":"operator","condition":{"field":)" + field +
           R"(,"operator":{"type":"equals","options":{"type":"float","value":null}}}})",
       "invalid type: null, expected f64 at line 1 column 136"},
  });

  // An example predicate as written: the e-mails before 2024 outside INBOX.
  const std::string written =
      R"({"type":"and","condition":[{"type":"operator","condition":{"field":{"source":"mail","name":"date"},"operator":{"type":"less_than","options":{"type":"date_time","value":"2024-01-01T00:00:00Z"}}}},{"type":"not","condition":{"type":"operator","condition":{"field":{"source":"mail","name":"url"},"operator":{"type":"equals","options":{"type":"string","value":"INBOX"}}}}}]})";
  // Built with the factory helpers, this must write exactly the text above and read back as an
  // equal value, so the mapping is checked in both directions.
  const P expected = P::all_of(
      {P::condition({testing::Source::mail, testing::Name::date}, Operator::less_than(utc("2024-01-01T00:00:00Z"))),
       P::negation(P::condition({testing::Source::mail, testing::Name::url}, Operator::equals("INBOX")))});
  EXPECT_EQ(json::to_text(expected).value(), written);
  EXPECT_EQ(json::read_text<P>(written).value(), expected);
}

TEST(PredicateJson, NestingIsBoundedByTheParser) {
  // Each `not` is one level of JSON nesting and the leaf four more.
  const auto nested = [](std::size_t nots) {
    std::string text;
    for (std::size_t i = 0; i < nots; ++i) text += R"({"type":"not","condition":)";
    text += leaf;
    text += std::string(nots, '}');
    return text;
  };
  // Following the comment above, 124 nots give 124 + 4 = 128 levels of JSON nesting and read; 125
  // nots give 129 levels and hit the limit. get_size counts predicates instead, so 124 nots plus
  // the leaf give a depth of 125.
  const auto deepest = json::read_text<P>(nested(124));
  ASSERT_TRUE(deepest) << deepest.error().to_string();
  EXPECT_EQ(rule::get_size(*deepest).depth, 125u);
  const auto too_deep = json::read_text<P>(nested(125));
  ASSERT_FALSE(too_deep);
  EXPECT_TRUE(too_deep.error().message().starts_with("recursion limit exceeded")) << too_deep.error().to_string();
}

// The priority is a u8: 255 reads, while 256 and -1 are out of range. 1.0, null and a string are
// type errors, reported at column 27 where the value starts. The default expected value is
// compared only for rows that read.
TEST(ActionJson, Forms) {
  struct Case {
    std::string text;
    std::string error;
    Action expected{};
  };
  const Case cases[] = {
      {R"({"type":"keep","priority":0})", "<ok>", Action::keep(0)},
      {R"(["ignore",255])", "<ok>", Action::ignore(255)},
      {R"({"priority":5,"type":"ignore"})", "<ok>", Action::ignore(5)},
      {R"({"x":[],"type":"ignore","priority":5})", "<ok>", Action::ignore(5)},
      {R"({"type":"Keep","priority":1})", "unknown variant `Keep`, expected `ignore` or `keep` at line 1 column 9"},
      {R"({"type":"keep"})", "missing field `priority` at line 1 column 1"},
      {R"({"priority":1})", "missing field `type` at line 1 column 1"},
      {R"({"type":"keep","priority":1,"priority":1})", "duplicate field `priority` at line 1 column 29"},
      {R"({"type":"keep","priority":256})", "invalid value: integer `256`, expected u8 at line 1 column 27"},
      {R"({"type":"keep","priority":-1})", "invalid value: integer `-1`, expected u8 at line 1 column 27"},
      {R"({"type":"keep","priority":1.0})", "invalid type: floating point `1.0`, expected u8 at line 1 column 27"},
      {R"({"type":"keep","priority":null})", "invalid type: null, expected u8 at line 1 column 27"},
      {R"({"type":"keep","priority":"1"})", "invalid type: string, expected u8 at line 1 column 27"},
      {R"(["keep"])", "invalid length 1, expected adjacently tagged enum Action at line 1 column 1"},
      {"[]", "invalid length 0, expected adjacently tagged enum Action at line 1 column 1"},
      {R"(["keep",1,2])", "trailing characters at line 1 column 11"},
      {"true", "invalid type: boolean `true`, expected adjacently tagged enum Action at line 1 column 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_error<Action>(c.text), c.error) << c.text;
    if (c.error == "<ok>") {
      EXPECT_EQ(json::read_text<Action>(c.text).value(), c.expected) << c.text;
    }
  }
  EXPECT_EQ(json::to_text(Action::ignore(10)).value(), R"({"type":"ignore","priority":10})");
  EXPECT_EQ(json::to_text(Action::keep(255)).value(), R"({"type":"keep","priority":255})");
}

// A rule is a struct, not a tagged enum, so its array form is the two fields in order, and length
// errors name the struct and its element count. With the 149-character leaf and the 31-character
// action, the second action key lands at column 13 + 149 + 10 + 31 + 2 = 205. In the array form
// the extra 1 sits at column 184.
TEST(FilterRuleJson, Forms) {
  const std::string rule = R"({"predicate":)" + leaf + R"(,"action":)" + action + "}";
  expect_errors<Rule>({
      {rule, "<ok>"},
      {R"({"action":)" + action + R"(,"extra":{"a":[1]},"predicate":)" + leaf + "}", "<ok>"},
      {"[" + leaf + "," + action + "]", "<ok>"},
      {"{}", "missing field `predicate` at line 1 column 1"},
      {R"({"action":)" + action + "}", "missing field `predicate` at line 1 column 1"},
      {R"({"predicate":)" + leaf + "}", "missing field `action` at line 1 column 1"},
      {R"({"predicate":)" + leaf + R"(,"action":)" + action + R"(,"action":)" + action + "}",
       "duplicate field `action` at line 1 column 205"},
      {"[]", "invalid length 0, expected struct FilterRule with 2 elements at line 1 column 1"},
      {"[" + leaf + "]", "invalid length 1, expected struct FilterRule with 2 elements at line 1 column 1"},
      {"[" + leaf + "," + action + ",1]", "trailing characters at line 1 column 184"},
      {"5", "invalid type: integer `5`, expected struct FilterRule at line 1 column 1"},
      {R"("rule")", "invalid type: string, expected struct FilterRule at line 1 column 1"},
  });

  // Written as an object, keys in order; extra keys and the array form are gone.
  EXPECT_EQ(rewrite<Rule>("[" + leaf + "," + action + "]"), rule);
  EXPECT_EQ(rewrite<Rule>(R"({"action":)" + action + R"(,"note":1,"predicate":)" + leaf + "}"), rule);
  const Rule expected{P::condition({testing::Source::visits, testing::Name::url}, Operator::contains("login")),
                      Action::ignore(10)};
  EXPECT_EQ(json::to_text(expected).value(), rule);
}

// Parsing with last_wins keeps the later action, so reading that value gives ignore(10), whereas
// reading the same text directly reports a duplicate field.
TEST(FilterRuleJson, ParsedValuesKeepTheLastRepeatedKey) {
  const std::string text =
      R"({"predicate":)" + leaf + R"(,"action":{"type":"keep","priority":1},"action":)" + action + "}";
  const json::Value v = json::parse(text, {.duplicate_keys = json::DuplicateKeys::last_wins}).value();
  EXPECT_EQ(json::read<Rule>(v).value().action, Action::ignore(10));

  // A parsed value has no text to trail: the extra element is a length error,
  // and so is the case for a value parsed from text first (a command argument).
  json::Value three = json::parse("[" + leaf + "," + action + ",1]").value();
  EXPECT_EQ(json::read<Rule>(three).error().to_string(), "invalid length 3, expected fewer elements in array");
  // With the stored position cleared, the message is unchanged, so this length error does not
  // depend on where the array came from.
  three.set_position({});
  EXPECT_EQ(json::read<Rule>(three).error().to_string(), "invalid length 3, expected fewer elements in array");
}

// From a parsed Value, a tag of the wrong kind is reported as a type mismatch ("expected string or
// map"). Reading the same text instead reports the syntax error at column 9, as the last Operator
// pair shows.
TEST(FilterJson, ParsedValuesReportLengthsAndTagKindsAsValues) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {R"(["int",5,6])", "invalid length 3, expected fewer elements in array"},
      {R"({"type":5,"value":5})", "invalid type: integer `5`, expected string or map"},
      {R"({"type":["int"],"value":5})", "invalid type: sequence, expected string or map"},
      {R"({"type":"list","value":[["int",5,6]]})", "invalid length 3, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    const json::Value parsed = json::parse(c.text).value();
    EXPECT_EQ(json::read<ValueOwned>(parsed).error().message(), c.error) << c.text;
  }
  const json::Value action_value = json::parse(R"(["keep",1,2])").value();
  EXPECT_EQ(json::read<Action>(action_value).error().message(), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(json::read<Operator>(json::parse(R"({"type":[],"options":{}})").value()).error().message(),
            "invalid type: sequence, expected string or map");
  EXPECT_EQ(read_error<Operator>(R"({"type":[],"options":{}})"), "expected value at line 1 column 9");
}

// A vector of rules reads all or nothing: a priority of 300 in the second rule fails the whole
// list. The column counts from the start of the array text, so the 204-character first rule puts
// the 300 at column 405.
TEST(FilterRuleJson, ListsFailAsAWhole) {
  const std::string rule = R"({"predicate":)" + leaf + R"(,"action":)" + action + "}";
  EXPECT_EQ(json::read_text<std::vector<Rule>>("[]").value().size(), 0u);
  EXPECT_EQ(json::read_text<std::vector<Rule>>("[" + rule + "," + rule + "]").value().size(), 2u);
  EXPECT_EQ(read_error<std::vector<Rule>>("[" + rule + R"(,{"predicate":)" + leaf +
                                          R"(,"action":{"type":"keep","priority":300}}])"),
            "invalid value: integer `300`, expected u8 at line 1 column 405");
  EXPECT_EQ(json::to_text(std::vector<Rule>{}).value(), "[]");
}

}  // namespace
}  // namespace vantory::filter
