#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "vantory/util/json/mapping.h"
#include "vantory/util/json/serialize.h"

namespace vantory::util::json {
namespace {

struct Color {
  std::uint8_t r = 0, g = 0, b = 0;
  static constexpr std::string_view json_name = "Color";
  static constexpr auto json_fields() {
    return std::tuple{field("r", &Color::r), field("g", &Color::g), field("b", &Color::b)};
  }
  friend bool operator==(const Color&, const Color&) = default;
};

struct Domain {
  std::string name;
  bool include_subdomains = false;
  static constexpr std::string_view json_name = "Domain";
  static constexpr auto json_fields() {
    return std::tuple{field("name", &Domain::name),
                      field_or_default("include_subdomains", &Domain::include_subdomains)};
  }
  friend bool operator==(const Domain&, const Domain&) = default;
};

struct Entry {
  std::string id;
  std::optional<std::string> description;
  std::uint64_t count = 0;
  std::vector<Domain> domains;
  static constexpr std::string_view json_name = "Entry";
  static constexpr auto json_fields() {
    return std::tuple{field("id", &Entry::id), field("description", &Entry::description),
                      field("count", &Entry::count, UsizeCodec{}), field("domains", &Entry::domains)};
  }
  friend bool operator==(const Entry&, const Entry&) = default;
};

enum class Mode { plain, tls_implicit };
constexpr std::array<std::string_view, 2> mode_names{"plain", "tls_implicit"};
constexpr std::span<const std::string_view> json_variant_names(Tag<Mode>) { return mode_names; }

// An adjacently tagged union with a numeric and a text variant.
struct Number {
  std::int64_t v;
};
struct Text {
  std::string v;
};
using Operand = std::variant<Number, Text>;
constexpr std::array<std::string_view, 2> operand_names{"int", "string"};

Result<Operand, Error> read_operand(const Value& v) {
  static constexpr AdjacentlyTagged form{"Operand", "type", "value", operand_names};
  return read_adjacently_tagged<Operand>(v, form, [](std::size_t tag, const Value& c) -> Result<Operand, Error> {
    if (tag == 0) return Operand{Number{TRY(read<std::int64_t>(c))}};
    return Operand{Text{TRY(read<std::string>(c))}};
  });
}

template <class T>
std::string read_error(std::string_view text) {
  auto r = read_text<T>(text);
  if (r) return "<ok>";
  return r.error().to_string();
}

std::string operand_error(std::string_view text, ParseOptions options = {}) {
  auto v = parse(text, options);
  if (!v) return "parse: " + v.error().to_string();
  auto r = read_operand(*v);
  if (r) return "<ok>";
  return r.error().message();
}

TEST(JsonRecord, ReadsObjectsAndArrays) {
  const Color c{1, 2, 255};
  EXPECT_EQ(read_text<Color>(R"({"b":255,"g":2,"r":1,"extra":{"x":[1]}})").value(), c);
  EXPECT_EQ(read_text<Color>("[1,2,255]").value(), c);
  EXPECT_EQ(read_text<Domain>(R"(["a.com"])").value(), (Domain{"a.com", false}));
  EXPECT_EQ(read_text<Domain>(R"({"name":"a.com"})").value(), (Domain{"a.com", false}));

  auto e = read_text<Entry>(R"({"id":"x","description":null,"count":18446744073709551615,"domains":[]})");
  ASSERT_TRUE(e) << e.error().to_string();
  EXPECT_FALSE(e->description);
  EXPECT_EQ(e->count, 18446744073709551615ull);
  EXPECT_FALSE(read_text<Entry>(R"({"id":"x","count":1,"domains":[]})")->description);
}

TEST(JsonRecord, ErrorTexts) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case color_cases[] = {
      {R"({"r":1,"g":2})", "missing field `b` at line 1 column 1"},
      {R"({})", "missing field `r` at line 1 column 1"},
      {R"({"r":1,"g":2,"r":3,"b":4})", "duplicate field `r` at line 1 column 14"},
      {R"({"r":256,"g":0,"b":0})", "invalid value: integer `256`, expected u8 at line 1 column 6"},
      {R"({"r":-1,"g":0,"b":0})", "invalid value: integer `-1`, expected u8 at line 1 column 6"},
      {R"({"r":1.0,"g":0,"b":0})", "invalid type: floating point `1.0`, expected u8 at line 1 column 6"},
      {R"({"r":1e2,"g":0,"b":0})", "invalid type: floating point `100.0`, expected u8 at line 1 column 6"},
      {R"({"r":"1","g":0,"b":0})", "invalid type: string, expected u8 at line 1 column 6"},
      {R"({"r":null,"g":0,"b":0})", "invalid type: null, expected u8 at line 1 column 6"},
      {"[1,2]", "invalid length 2, expected struct Color with 3 elements at line 1 column 1"},
      {"[1,2,3,4]", "trailing characters at line 1 column 8"},
      {"true", "invalid type: boolean `true`, expected struct Color at line 1 column 1"},
      {"\"red\"", "invalid type: string, expected struct Color at line 1 column 1"},
  };
  for (const auto& c : color_cases) EXPECT_EQ(read_error<Color>(c.text), c.error) << c.text;

  const Case entry_cases[] = {
      {R"({"id":"x","count":-1,"domains":[]})", "invalid value: integer `-1`, expected usize at line 1 column 19"},
      {R"({"id":"x","count":1.0,"domains":[]})",
       "invalid type: floating point `1.0`, expected usize at line 1 column 19"},
      {R"({"id":"x","count":1,"domains":{}})", "invalid type: map, expected a sequence at line 1 column 31"},
      {R"({"id":"x","count":1,"domains":[{"include_subdomains":true}]})", "missing field `name` at line 1 column 32"},
      {R"({"id":5,"count":1,"domains":[]})", "invalid type: integer `5`, expected a string at line 1 column 7"},
      // The first problem in text order is reported.
      {R"({"count":"a","count":1})", "invalid type: string, expected usize at line 1 column 10"},
  };
  for (const auto& c : entry_cases) EXPECT_EQ(read_error<Entry>(c.text), c.error) << c.text;
}

TEST(JsonRecord, ErrorsFromParsedValuesHaveNoPosition) {
  Value v = Value::array();
  v.push_back(Value(1));
  v.push_back(Value(2));
  v.push_back(Value(3));
  v.push_back(Value(4));
  auto r = read<Color>(v);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "invalid length 4, expected fewer elements in array");
}

TEST(JsonRecord, WritesInDeclarationOrder) {
  const Entry e{"id/1", std::nullopt, 7, {{"a.com", true}, {"b.com", false}}};
  EXPECT_EQ(
      to_text(e).value(),
      R"({"id":"id/1","description":null,"count":7,"domains":[{"name":"a.com","include_subdomains":true},{"name":"b.com","include_subdomains":false}]})");
  auto back = read_text<Entry>(to_text(e).value());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, e);
}

TEST(JsonUnion, AdjacentlyTaggedForms) {
  struct Case {
    std::string text;
    std::string error;  // "<ok>" when it reads
  };
  const Case cases[] = {
      {R"({"type":"int","value":5})", "<ok>"},
      {R"({"value":5,"type":"int"})", "<ok>"},
      {R"({"note":[1,{}],"value":5,"x":null,"type":"int"})", "<ok>"},
      {R"({"type":{"int":null},"value":5})", "<ok>"},
      {R"(["int",5])", "<ok>"},
      {R"({"value":5})", "missing field `type`"},
      {R"({})", "missing field `type`"},
      {R"({"type":"int"})", "missing field `value`"},
      {R"({"type":"int","type":"int","value":1})", "duplicate field `type`"},
      {R"({"type":"int","value":1,"value":2})", "duplicate field `value`"},
      {R"({"value":1,"value":2,"type":"int"})", "duplicate field `value`"},
      {R"({"value":1,"type":"int","type":"int"})", "duplicate field `type`"},
      {R"({"type":"Int","value":1})", "unknown variant `Int`, expected `int` or `string`"},
      {R"({"type":"int","value":"5"})", "invalid type: string, expected i64"},
      {R"({"value":"5","type":"int"})", "invalid type: string, expected i64"},
      {R"({"type":5,"value":1})", "invalid type: integer `5`, expected string or map"},
      {R"({"type":{"int":1},"value":1})", "invalid type: integer `1`, expected unit variant"},
      {R"({"type":{"int":null,"x":null},"value":1})", "invalid value: map, expected map with a single key"},
      {R"([])", "invalid length 0, expected adjacently tagged enum Operand"},
      {R"(["int"])", "invalid length 1, expected adjacently tagged enum Operand"},
      {R"([1,5])", "invalid type: integer `1`, expected variant identifier"},
      {R"(["int",5,6])", "invalid length 3, expected fewer elements in array"},  // a parsed value
      {R"(5)", "invalid type: integer `5`, expected adjacently tagged enum Operand"},
  };
  for (const auto& c : cases) EXPECT_EQ(operand_error(c.text), c.error) << c.text;

  // Values parsed for a command keep the last of repeated keys.
  EXPECT_EQ(operand_error(R"({"type":"int","value":"x","value":5})", {.duplicate_keys = DuplicateKeys::last_wins}),
            "<ok>");
  Value three = Value::array();
  three.push_back(Value("int"));
  three.push_back(Value(1));
  three.push_back(Value(2));
  EXPECT_EQ(read_operand(three).error().message(), "invalid length 3, expected fewer elements in array");
}

// A record and a union holding records, read from text, from a parsed value,
// and with the content held back behind its tag.
struct Holder {
  Color color;
  static constexpr std::string_view json_name = "Holder";
  static constexpr auto json_fields() { return std::tuple{field("color", &Holder::color)}; }
};
struct Strict {
  std::uint8_t a = 0;
  static constexpr std::string_view json_name = "Strict";
  static constexpr auto json_extra_elements = ExtraElements::fewer_in_array;
  static constexpr auto json_fields() { return std::tuple{field("a", &Strict::a)}; }
};
// {"type":"color","value":Color}, the content possibly first, or ["color",Color].
struct Painted {
  Color color;
};
constexpr std::array<std::string_view, 1> painted_names{"color"};
Result<Painted, Error> from_json(const Value& v, Tag<Painted>) {
  static constexpr AdjacentlyTagged form{"Painted", "type", "value", painted_names};
  return read_adjacently_tagged<Painted>(
      v, form, [](std::size_t, const Value& c) -> Result<Painted, Error> { return Painted{TRY(read<Color>(c))}; });
}

template <class T>
std::pair<std::string, std::string> errors_from_text_and_value(const std::string& text) {
  return {read_error<T>(text), read<T>(parse(text).value()).error().to_string()};
}

TEST(JsonReadSource, AnExtraArrayElementReadsByWhereTheValueCameFrom) {
  using Errors = std::pair<std::string, std::string>;  // from text, from a parsed value
  const struct {
    std::string text;
    Errors (*read)(const std::string&);
    Errors errors;
  } cases[] = {
      {"[1,2,3,4]",
       errors_from_text_and_value<Color>,
       {"trailing characters at line 1 column 8", "invalid length 4, expected fewer elements in array"}},
      {R"({"color":[1,2,3,4]})",
       errors_from_text_and_value<Holder>,
       {"trailing characters at line 1 column 17", "invalid length 4, expected fewer elements in array"}},
      {R"({"type":"color","value":[1,2,3,4]})",
       errors_from_text_and_value<Painted>,
       {"trailing characters at line 1 column 32", "invalid length 4, expected fewer elements in array"}},
      {R"(["color",[1,2,3],5])",
       errors_from_text_and_value<Painted>,
       {"trailing characters at line 1 column 18", "invalid length 3, expected fewer elements in array"}},
      // Content before its tag is held back, then read: the length it expected.
      {R"({"value":[1,2,3,4],"type":"color"})",
       errors_from_text_and_value<Painted>,
       {"invalid length 4, expected 3 elements in sequence at line 1 column 10",
        "invalid length 4, expected 3 elements in sequence at line 1 column 10"}},
      // A record may fix the form of the error, whatever the source.
      {"[1,2]",
       errors_from_text_and_value<Strict>,
       {"invalid length 2, expected fewer elements in array", "invalid length 2, expected fewer elements in array"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.errors) << c.text;
  // One element expected: the singular.
  EXPECT_EQ(too_many_elements(parse("[1,2]").value(), 1).message(),
            "invalid length 2, expected fewer elements in array");
  {
    const ReadSourceScope buffered(ReadSource::buffered);
    EXPECT_EQ(too_many_elements(parse("[1,2]").value(), 1).message(),
              "invalid length 2, expected 1 element in sequence");
  }
  EXPECT_EQ(read_source(), ReadSource::value);
}

TEST(JsonReadSource, ATagOfAnotherKindInTextIsASyntaxError) {
  EXPECT_EQ(read_error<Painted>(R"({"type":5,"value":[1,2,3]})"), "expected value at line 1 column 9");
  EXPECT_EQ(read_error<Painted>(R"({"type":[],"value":[1,2,3]})"), "expected value at line 1 column 9");
  EXPECT_EQ(read<Painted>(parse(R"({"type":5,"value":[1,2,3]})").value()).error().message(),
            "invalid type: integer `5`, expected string or map");
  // The array form names its tag by a string only, from any source.
  EXPECT_EQ(read_error<Painted>(R"([5,[1,2,3]])"),
            "invalid type: integer `5`, expected variant identifier at line 1 column 2");
}

TEST(JsonUnion, UnknownVariantQuotesOnlyIdentifierLikeNames) {
  EXPECT_EQ(operand_error(R"({"type":"s3cr3t pa55","value":1})"),
            "unknown variant `s3c\u2026`, expected `int` or `string`");
  const std::array<std::string_view, 3> three{"a", "b", "c"};
  EXPECT_EQ(Error::unknown_variant("ftp", three).message(), "unknown variant `ftp`, expected one of `a`, `b`, `c`");
}

TEST(JsonUnitEnum, ReadsStringsAndNullMaps) {
  EXPECT_EQ(read_text<Mode>(R"("tls_implicit")").value(), Mode::tls_implicit);
  EXPECT_EQ(read_text<Mode>(R"({"plain":null})").value(), Mode::plain);
  EXPECT_EQ(read_error<Mode>(R"("tls")"),
            "unknown variant `tls`, expected `plain` or `tls_implicit` at line 1 column 1");
  EXPECT_EQ(read_error<Mode>("[]"), "invalid type: sequence, expected string or map at line 1 column 1");
  EXPECT_EQ(to_text(Mode::tls_implicit).value(), "\"tls_implicit\"");
}

TEST(JsonMaps, LastValueOfARepeatedKeyWins) {
  auto m = read_text<std::unordered_map<std::string, std::string>>(R"({"de":"a","de":"b"})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->at("de"), "b");
}

TEST(JsonIntegers, ExactWidths) {
  EXPECT_EQ(read_text<std::uint16_t>("65535").value(), 65535);
  EXPECT_FALSE(read_text<std::uint16_t>("65536"));
  EXPECT_EQ(read_text<std::int64_t>("-9223372036854775808").value(), INT64_MIN);
  EXPECT_EQ(read_error<std::int64_t>("9223372036854775808"),
            "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 1");
  EXPECT_EQ(read_text<double>("2").value(), 2.0);
  EXPECT_EQ(read_error<double>("null"), "invalid type: null, expected f64 at line 1 column 1");
  EXPECT_EQ(read_error<bool>("1"), "invalid type: integer `1`, expected a boolean at line 1 column 1");
}

TEST(JsonPaths, NonUtf8PathsCannotBeWritten) {
  const std::filesystem::path good = "/tmp/\u00e4.csv";
  EXPECT_EQ(to_text(good).value(), "\"/tmp/\u00e4.csv\"");
  const std::filesystem::path bad = "/tmp/\xff.csv";
  auto r = to_text(std::vector{good, bad});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "path contains invalid UTF-8 characters");
}

struct Located {
  std::filesystem::path path;
  static constexpr std::string_view json_name = "Located";
  static constexpr auto json_fields() { return std::tuple{field("path", &Located::path)}; }
};
struct Missing {
  static constexpr std::string_view tag = "missing";
  Located details;
};
struct Unreadable {
  static constexpr std::string_view tag = "unreadable";
};
using Failure = std::variant<Unreadable, Missing>;

TEST(JsonPaths, APathThatCannotBeWrittenFailsEveryWriterAroundItAsAValue) {
  const std::filesystem::path bad = "/tmp/\xfe";
  const std::string message = "path contains invalid UTF-8 characters";
  EXPECT_EQ(write(Located{bad}).error().message, message);
  EXPECT_EQ(write(std::optional<Located>(Located{bad})).error().message, message);
  EXPECT_EQ(write(std::vector<Failure>{Unreadable{}, Missing{{bad}}}).error().message, message);
  EXPECT_EQ(write(std::map<std::string, std::filesystem::path>{{"a", "/a"}, {"b", bad}}).error().message, message);
  EXPECT_EQ(to_text(Failure{Missing{{"/ok"}}}).value(), R"({"type":"missing","details":{"path":"/ok"}})");
}

struct Wrapper {
  std::vector<Domain> domains;
  static constexpr std::string_view json_name = "Config";
  static constexpr auto json_fields() { return std::tuple{field("domains", &Wrapper::domains)}; }
};

TEST(JsonRecord, OneFieldRecordsSayElementInTheSingular) {
  EXPECT_EQ(read_error<Wrapper>("[]"), "invalid length 0, expected struct Config with 1 element at line 1 column 1");
  EXPECT_TRUE(read_text<Wrapper>(R"([[["a.com",true]]])"));
}

struct Closed {
  static constexpr std::string_view tag = "connection_closed";
};
struct Io {
  static constexpr std::string_view tag = "io";
  std::string details;
};
struct Nested {
  static constexpr std::string_view tag = "domain";
  Domain details;
};
using SampleError = std::variant<Closed, Io, Nested>;

TEST(JsonTaggedVariant, WritesTypeAndDetailsOnlyForContent) {
  EXPECT_EQ(to_text(SampleError{Closed{}}).value(), R"({"type":"connection_closed"})");
  EXPECT_EQ(to_text(SampleError{Io{"No such file"}}).value(), R"({"type":"io","details":"No such file"})");
  EXPECT_EQ(to_text(SampleError{Nested{{"a.com", true}}}).value(),
            R"({"type":"domain","details":{"name":"a.com","include_subdomains":true}})");
}

struct DisplayError {
  std::string to_string() const { return "disk on fire"; }
};

TEST(JsonSerialize, ForeignErrorsBecomeTheirText) {
  EXPECT_EQ(serialize_as_string(DisplayError{}).dump(), "\"disk on fire\"");
  EXPECT_EQ(serialize_as_string(std::make_error_code(std::errc::permission_denied)).dump(), "\"Permission denied\"");
}

}  // namespace
}  // namespace vantory::util::json
