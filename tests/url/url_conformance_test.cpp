// Runs the web-platform URL test data (fixtures/urltestdata.json and
// fixtures/setters_tests.json) against the parser: every parsing case, with and
// without base, and every case of the setters Url has.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "vantory/url/url.h"

namespace {

using nlohmann::json;
using vantory::url::Url;

json read_fixture(const std::string& name) {
  std::ifstream in(std::string(VANTORY_TEST_DATA_DIR) + "/" + name);
  if (!in) throw std::runtime_error("missing fixture " + name);
  return json::parse(in);
}

// Cases where ICU 72's Unicode data gives another answer than the test data,
// keyed by input. Each must still differ (a fixed case must leave the table).
const std::map<std::string, std::string>& expected_differences() {
  static const std::map<std::string, std::string> table = {};
  return table;
}

// The getter named as in the test data.
std::string component(const Url& url, const std::string& key) {
  if (key == "href") return url.href();
  if (key == "origin") return url.origin();
  if (key == "protocol") return std::string(url.protocol());
  if (key == "username") return std::string(url.username());
  if (key == "password") return std::string(url.password());
  if (key == "host") return std::string(url.host());
  if (key == "hostname") return std::string(url.hostname());
  if (key == "port") return std::string(url.port_text());
  if (key == "pathname") return std::string(url.pathname());
  if (key == "search") return std::string(url.search());
  if (key == "hash") return std::string(url.hash());
  throw std::runtime_error("no getter for " + key);
}

// Keys of the test data that are not getters ("relativeTo", "searchParams")
// belong to other harnesses: the first names the base a browser test would
// resolve against, the second a query-parameter API Url does not have.
constexpr const char* component_names[] = {"href",     "origin", "protocol", "username", "password", "host",
                                           "hostname", "port",   "pathname", "search",   "hash"};

// Empty when the case passes, otherwise what went wrong.
std::string check_parse_case(const json& test) {
  const std::string input = test.at("input");
  std::optional<Url> base;
  if (!test.at("base").is_null()) {
    auto parsed_base = Url::parse(test.at("base").get<std::string>());
    if (!parsed_base) return "base does not parse";
    base = *parsed_base;
  }
  const auto url = base ? Url::parse(input, *base) : Url::parse(input);
  if (test.value("failure", false)) {
    if (url) return "parsed as " + url->href() + ", expected failure";
    // Failing text never quotes the input.
    if (url.error().text().empty()) return "empty error text";
    return {};
  }
  if (!url) return "failed (" + std::string(url.error().text()) + "), expected " + test.at("href").get<std::string>();
  std::string problems;
  for (const char* key : component_names) {
    if (!test.contains(key)) continue;
    const std::string expected = test.at(key);
    const std::string actual = component(*url, key);
    if (actual != expected) problems += std::string(key) + ": '" + actual + "' != '" + expected + "'; ";
  }
  // The serialization reads back as itself.
  if (problems.empty()) {
    const auto again = Url::parse(url->href());
    if (!again || again->href() != url->href()) problems += "href does not parse back to itself";
  }
  return problems;
}

TEST(UrlConformance, EveryParsingCase) {
  const json cases = read_fixture("urltestdata.json");
  std::size_t run = 0, differing = 0;
  std::map<std::string, bool> difference_seen;
  for (const auto& test : cases) {
    if (test.is_string()) continue;  // comments
    ++run;
    const std::string input = test.at("input");
    const std::string problem = check_parse_case(test);
    const auto listed = expected_differences().find(input);
    if (listed != expected_differences().end()) {
      ++differing;
      difference_seen[input] = difference_seen[input] || !problem.empty();
      continue;
    }
    EXPECT_TRUE(problem.empty()) << "input: " << json(input).dump() << "  base: " << test.at("base").dump() << "\n  "
                                 << problem;
  }
  for (const auto& [input, reason] : expected_differences()) {
    EXPECT_TRUE(difference_seen[input]) << json(input).dump() << " is listed as differing (" << reason
                                        << ") but passes";
  }
  EXPECT_GT(run, 800u);
  RecordProperty("cases", static_cast<int>(run));
  RecordProperty("expected_differences", static_cast<int>(differing));
}

void apply_setter(Url& url, const std::string& setter, const std::string& value) {
  if (setter == "username") url.set_username(value);
  else if (setter == "password") url.set_password(value);
  else if (setter == "search") url.set_search(value);
  else if (setter == "hash") url.set_hash(value);
  else throw std::runtime_error("no setter " + setter);
}

TEST(UrlConformance, SetterCases) {
  const json cases = read_fixture("setters_tests.json");
  std::size_t run = 0;
  for (const char* setter : {"username", "password", "search", "hash"}) {
    for (const auto& test : cases.at(setter)) {
      ++run;
      const std::string href = test.at("href");
      const std::string value = test.at("new_value");
      auto url = Url::parse(href);
      ASSERT_TRUE(url.has_value()) << href;
      apply_setter(*url, setter, value);
      for (const auto& [key, expected] : test.at("expected").items()) {
        EXPECT_EQ(component(*url, key), expected.get<std::string>())
            << setter << " = " << json(value).dump() << " on " << json(href).dump() << ": " << key;
      }
    }
  }
  EXPECT_GT(run, 50u);
}

}  // namespace
