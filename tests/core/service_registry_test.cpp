#include "vantory/core/service_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "registry_reader.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core {
namespace {

namespace json = util::json;

std::string entry(std::string_view id, std::string_view name, std::string_view domains = "[]",
                  std::string_view extra = "") {
  return std::string(R"({"id":")") + std::string(id) + R"(","name":)" + std::string(name) +
         R"(,"color":{"r":1,"g":2,"b":3},"account_deletion":"Delete it.","platforms":{"domains":)" +
         std::string(domains) + R"(,"names":[]})" + std::string(extra) + "}";
}

std::string registry_error(std::string_view document) {
  auto r = load_service_registry(document);
  return r ? "<ok>" : r.error().message();
}

TEST(ServiceRegistryJson, ReadsEveryForm) {
  const std::string document =
      "[" +
      entry("com/a", R"("A")", R"([{"name":"a.com","include_subdomains":true},["b.com"],{"name":"c.com"}])",
            R"(,"description":null,"website":{"default":"https://a.com/","localized":{"de":"https://a.de/"}})") +
      R"(,["com/b",{"default":"B","localized":{"de":"Be","de":"Bee"}},"About B","https://b.example/",[0,0,255],)"
      R"({"default":"x","localized":{}},[[["b.example",false]],["Bee Alias"]]])" +
      ",\n  " + entry("com/c", R"("C")") + "  \n]\n";
  auto registry = load_service_registry(document);
  ASSERT_TRUE(registry) << registry.error().to_string();
  const ServiceRegistry& r = **registry;
  EXPECT_EQ(r.size(), 3u);

  const ServiceInformation* a = r.get_service("com/a");
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->description);
  ASSERT_TRUE(a->website);
  const auto& website = std::get<Localized<url::Url>>(*a->website);
  EXPECT_EQ(website.default_value.href(), "https://a.com/");
  EXPECT_EQ(website.localized.at("de").href(), "https://a.de/");
  ASSERT_EQ(a->platforms.domains.size(), 3u);
  EXPECT_TRUE(a->platforms.domains[0].include_subdomains);
  EXPECT_FALSE(a->platforms.domains[1].include_subdomains);  // array without its flag
  EXPECT_FALSE(a->platforms.domains[2].include_subdomains);  // object without its flag

  const ServiceInformation* b = r.get_service("com/b");
  ASSERT_NE(b, nullptr);
  const auto& name = std::get<Localized<std::string>>(b->name);
  EXPECT_EQ(name.localized.at("de"), "Bee");  // a language given twice keeps its last value
  EXPECT_EQ(b->color, (ServiceColor{0, 0, 255}));
  EXPECT_EQ(std::get<std::string>(*b->description), "About B");
  EXPECT_EQ(get_values(b->account_deletion).size(), 1u);  // an empty map lists the default alone

  EXPECT_EQ(r.get_service("com/d"), nullptr);
  EXPECT_EQ(r.get_service("COM/A"), nullptr);
}

TEST(ServiceRegistryJson, AnEntryWritesTheSameBytesThroughEveryReadAndWrite) {
  const std::string languages = R"({"de":"D","en-GB":"E","es":"S","fr":"F","it":"I","nl":"N","pt":"P","sv":"W"})";
  const std::string text = entry("com/a", R"({"default":"A","localized":)" + languages + "}", "[]",
                                 R"(,"description":{"default":"About","localized":)" + languages + "}");
  const std::string first = json::to_text(json::read_text<ServiceInformation>(text).value()).value();
  // Translations come out in language-tag order, whatever order they came in.
  EXPECT_NE(first.find(R"("localized":)" + languages), std::string::npos) << first;
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(json::to_text(json::read_text<ServiceInformation>(first).value()).value(), first);
  }
  const std::string reversed = entry(
      "com/a",
      R"({"default":"A","localized":{"sv":"W","pt":"P","nl":"N","it":"I","fr":"F","es":"S","en-GB":"E","de":"D"}})",
      "[]", R"(,"description":{"default":"About","localized":)" + languages + "}");
  EXPECT_EQ(json::to_text(json::read_text<ServiceInformation>(reversed).value()).value(), first);
}

TEST(ServiceRegistryJson, AnyFailureFailsTheWholeDocument) {
  struct Case {
    std::string document;
    std::string error;
  };
  const std::string untagged = "data did not match any variant of untagged enum ServiceLocalization";
  const Case cases[] = {
      {"[" + entry("a", "5") + "]", untagged},
      {"[" + entry("a", "[\"A\"]") + "]", untagged},
      {"[" + entry("a", R"({"default":"A"})") + "]", untagged},
      {"[" + entry("a", R"({"default":"A","localized":{"de":1}})") + "]", untagged},
      {"[" + entry("a", R"("A")", "[]", R"(,"website":"not a url")") + "]", untagged},
      {R"([{"id":"a","name":"A","color":{"r":256,"g":0,"b":0},"account_deletion":"x","platforms":{"domains":[],"names":[]}}])",
       "invalid value: integer `256`, expected u8"},
      {R"([{"id":"a","name":"A","color":{"r":-1,"g":0,"b":0},"account_deletion":"x","platforms":{"domains":[],"names":[]}}])",
       "invalid value: integer `-1`, expected u8"},
      {R"([{"id":"a","name":"A","color":[1,2],"account_deletion":"x","platforms":{"domains":[],"names":[]}}])",
       "invalid length 2, expected struct ServiceColor with 3 elements"},
      {R"([{"id":"a","name":"A","color":[1,2,3],"account_deletion":"x","platforms":[[]]}])",
       "invalid length 1, expected struct ServicePlatforms with 2 elements"},
      {R"([{"id":"a","name":"A","color":[1,2,3],"account_deletion":"x","platforms":{"domains":[[]],"names":[]}}])",
       "invalid length 0, expected struct ServiceDomain with 2 elements"},
      {R"([{"id":"a","name":"A","color":[1,2,3],"account_deletion":"x","platforms":{"domains":[["a",true,1]],"names":[]}}])",
       "trailing characters"},
      {R"([["a","A",null,null,[1,2,3],"x"]])", "invalid length 6, expected struct ServiceInformation with 7 elements"},
      {R"([{"id":"a","name":"A","color":[1,2,3],"platforms":{"domains":[],"names":[]}}])",
       "missing field `account_deletion`"},
      {R"([{"id":"a","name":"A","platforms":{"domains":[],"names":[]}}])", "missing field `color`"},
      {R"([{"id":"a","id":"b","name":"A","color":[1,2,3],"account_deletion":"x","platforms":{"domains":[],"names":[]}}])",
       "duplicate field `id`"},
      {R"([{"id":"a","name":"A","color":"red","account_deletion":"x","platforms":{"domains":[],"names":[]}}])",
       "invalid type: string, expected struct ServiceColor"},
      {"[" + entry("a", R"("A")") + "] x", "trailing characters"},
      {"{}", "invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) EXPECT_EQ(registry_error(c.document), c.error) << c.document;
}

// The shipped document is read in one pass; any document that pass reads
// comes out as the strict reader reads it, and one it gives up on is left to
// the strict reader (whose errors the cases above show).
TEST(ServiceRegistryJson, TheOnePassReaderReadsExactlyWhatTheStrictReaderReads) {
  struct Case {
    std::string document;
    bool in_one_pass;
  };
  const std::string shipped(embedded_service_registry_document());
  const Case cases[] = {
      {shipped, true},
      {"[]", true},
      {" \n[\t" + entry("com/a", R"("A")") + " ]\r\n", true},
      // Keys in any order, absent and null optional fields, escapes.
      {R"([{"platforms":{"names":["B\u00e4r","\ud83d\ude00"],"domains":[{"include_subdomains":false,"name":"b.x"},)"
       R"({"name":"c.x"}]},"account_deletion":{"localized":{},"default":"x\n\"y\"\/z\\"},"color":{"b":255,"g":0,"r":10},)"
       R"("website":null,"id":"com/b","name":{"localized":{"fr":"Bé","de":"Be"},"default":"B"},"description":"About B"}])",
       true},
      {"[" +
           entry("com/c", R"("C")", "[]",
                 R"(,"website":{"default":"HTTPS://C.Example/a/../b","localized":{"de":"https://c.de/"}})") +
           "]",
       true},
      // Forms the one pass leaves to the strict reader, which reads them.
      {R"([["com/b",{"default":"B","localized":{"de":"Be","de":"Bee"}},"About B","https://b.example/",[0,0,255],)"
       R"({"default":"x","localized":{}},[[["b.example",false]],["Bee Alias"]]])",
       false},
      {"[" + entry("com/a", R"("A")", "[]", R"(,"unknown":{"deep":[1,2]})") + "]", false},
      {"[" + entry("com/a", R"({"default":"A","localized":{"de":"1","de":"2"}})") + "]", false},
      {"[" + entry("com/a", R"("A")", R"([{"name":"a.com","include_subdomains":null}])") + "]", false},
      // Documents the strict reader refuses.
      {"[" + entry("com/a", R"("A")") + ",]", false},
      {"[" + entry("com/a", R"("\ud800")") + "]", false},
      {"[" + entry("com/a", "\"A\x01\"") + "]", false},
      {"[" + entry("com/a", "\"\xff\"") + "]", false},
      {R"([{"id":"a","name":"A","color":{"r":07,"g":0,"b":0},"account_deletion":"x","platforms":{"domains":[],"names":[]}}])",
       false},
      {R"([{"id":"a","name":"A","color":{"r":1.0,"g":0,"b":0},"account_deletion":"x","platforms":{"domains":[],"names":[]}}])",
       false},
      {R"([{"id":"a","name":"A","color":{"r":1,"g":0,"b":0},"platforms":{"domains":[],"names":[]}}])", false},
  };
  for (const auto& c : cases) {
    const std::string shown = c.document.substr(0, 120);
    const auto quick = read_registry_in_one_pass(c.document);
    EXPECT_EQ(quick.has_value(), c.in_one_pass) << shown;
    const auto strict = json::read_text<std::vector<ServiceInformation>>(c.document);
    if (quick) {
      ASSERT_TRUE(strict) << shown;
      EXPECT_EQ(json::to_text(*quick).value(), json::to_text(*strict).value()) << shown;
    }
    const auto loaded = load_service_registry(c.document);
    EXPECT_EQ(loaded.has_value(), strict.has_value()) << shown;
    if (!strict) {
      EXPECT_EQ(loaded.error().to_string(), strict.error().to_string()) << shown;
    }
  }
}

std::string resolve(const ServiceRegistry& r, const ServiceHint& hint) {
  const Service s = r.resolve_hint(hint);
  if (const auto* registered = std::get_if<RegisteredService>(&s)) return registered->id;
  EXPECT_EQ(std::get<ServiceHint>(s), hint);  // an unresolved hint comes back unchanged
  return "<none>";
}

ServiceInformation info(std::string_view text) { return json::read_text<ServiceInformation>(text).value(); }

TEST(ServiceRegistry, ResolvesNamesExactly) {
  const ServiceRegistry r({
      info(entry("com/a", R"({"default":"Alpha","localized":{"de":"Alfa"}})")),
      info(entry("com/b", R"("Beta")", "[]")),
      // Extra lookup names come before the entry's own names.
      info(
          R"({"id":"com/c","name":"Gamma","color":[0,0,0],"account_deletion":"x","platforms":{"domains":[],"names":["Beta2",""]}})"),
  });
  const struct {
    std::string name, expected;
  } cases[] = {
      {"Alpha", "com/a"}, {"Alfa", "com/a"},  {"alpha", "<none>"}, {" Alpha", "<none>"},
      {"Beta", "com/b"},  {"Beta2", "com/c"}, {"", "com/c"},       {"Gamma", "com/c"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve(r, ServiceHint::name(c.name)), c.expected) << c.name;
}

TEST(ServiceRegistry, ResolvesDomainsThroughTheTrieAndIgnoresTheHintsFlag) {
  const ServiceRegistry r({info(entry("com/a", R"("A")", R"([["a.com",true],["only.b.com",false]])"))});
  const struct {
    std::string domain;
    bool flag;
    std::string expected;
  } cases[] = {
      {"a.com", false, "com/a"},     {"www.a.com", false, "com/a"},      {"x.y.a.com", true, "com/a"},
      {"only.b.com", true, "com/a"}, {"www.only.b.com", true, "<none>"}, {"b.com", false, "<none>"},
      {"", false, "<none>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve(r, ServiceHint::domain({c.domain, c.flag})), c.expected) << c.domain;
  }
}

TEST(ServiceRegistry, ALaterEntryReplacesOneWithTheSameIdInTheIndicesToo) {
  const ServiceRegistry old_only({info(entry("com/a", R"("Old")"))});
  EXPECT_EQ(resolve(old_only, ServiceHint::name("Old")), "com/a");
  const ServiceRegistry r({info(entry("com/a", R"("Old")")), info(entry("com/a", R"("New")"))});
  EXPECT_EQ(r.size(), 1u);
  EXPECT_EQ(resolve(r, ServiceHint::name("Old")), "<none>");
  EXPECT_EQ(resolve(r, ServiceHint::name("New")), "com/a");
}

TEST(ServiceRegistry, SharedNameOrDomainResolvesToExactlyOneHolder) {
  const ServiceRegistry r(
      {info(entry("one", R"("Same")", R"([["s.com"]])")), info(entry("two", R"("Same")", R"([["s.com"]])"))});
  const std::string by_name = resolve(r, ServiceHint::name("Same"));
  const std::string by_domain = resolve(r, ServiceHint::domain({"s.com", false}));
  EXPECT_TRUE(by_name == "one" || by_name == "two");
  EXPECT_TRUE(by_domain == "one" || by_domain == "two");
  // The same answer every time.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(resolve(r, ServiceHint::name("Same")), by_name);
}

TEST(ServiceRegistry, ManyThreadsResolvingAtOnceAgree) {
  std::vector<ServiceInformation> entries;
  for (int i = 0; i < 200; ++i) {
    const std::string id = "com/s" + std::to_string(i);
    entries.push_back(info(entry(id, "\"S" + std::to_string(i) + "\"", "[[\"s" + std::to_string(i) + ".com\",true]]")));
  }
  const ServiceRegistry r(std::move(entries));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const int k = (i * 7 + t) % 200;
        const Service s = r.resolve_hint(ServiceHint::domain({"www.s" + std::to_string(k) + ".com", false}));
        const auto* registered = std::get_if<RegisteredService>(&s);
        if (!registered || registered->id != "com/s" + std::to_string(k)) ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(ServiceRegistry, ShippedDocumentLoadsAndResolvesKnownServices) {
  auto loaded = load_service_registry(embedded_service_registry_document());
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  const ServiceRegistry& r = **loaded;
  EXPECT_GT(r.size(), 4000u);
  const struct {
    std::string host, expected;
  } cases[] = {
      {"www.github.com", "com/github"}, {"github.com", "com/github"},          {"mail.google.com", "com/google/mail"},
      {"www.google.de", "com/google"},  {"de.wikipedia.org", "org/wikipedia"}, {"foo.zendesk.com", "<none>"},
      {"www.zendesk.com", "<none>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve(r, ServiceHint::domain({c.host, true})), c.expected) << c.host;
  }
  EXPECT_EQ(resolve(r, ServiceHint::name("GitHub")), "com/github");
  const ServiceInformation* github = r.get_service("com/github");
  ASSERT_NE(github, nullptr);
  ASSERT_TRUE(github->website);
}

}  // namespace
}  // namespace vantory::core
