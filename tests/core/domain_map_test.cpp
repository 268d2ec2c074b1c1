/*
 * Checks DomainMap, which stores entries keyed by domain along a path of labels, each entry with a
 * flag. A lookup answers from the deepest node its labels reach. It returns that node's entry on
 * an exact match, or on a deeper name when the entry's flag is set; it never falls back to a
 * shallower entry. Labels compare byte for byte, and empty labels count.
 */
#include "domain_map.h"

#include <gtest/gtest.h>

namespace vantory::core {
namespace {

std::string lookup(const DomainMap<std::string>& map, std::string_view domain) {
  const std::string* v = map.get(domain);
  return v ? *v : "<none>";
}

TEST(DomainMap, AnswersFromTheDeepestNodeReached) {
  DomainMap<std::string> map;
  map.insert({"example.com", true}, "root");
  map.insert({"shop.example.com", false}, "shop");
  map.insert({"a.b.other.com", false}, "deep");
  map.insert({"other.com", true}, "other");
  struct Case {
    std::string domain, expected;
  };
  const Case cases[] = {
      {"example.com", "root"},
      {"mail.example.com", "root"},  // no child "mail": the stop node includes subdomains
      {"x.y.mail.example.com", "root"},
      {"shop.example.com", "shop"},
      {"x.shop.example.com", "<none>"},  // no fall-back past shop
      {"com", "<none>"},                 // path node without entry
      {"Example.com", "<none>"},         // labels compare byte for byte
      {"example.com.", "<none>"},        // empty first label
      {"b.other.com", "<none>"},         // path node b holds no entry
      {"c.b.other.com", "<none>"},
      {"a.b.other.com", "deep"},
      {"z.other.com", "other"},
      {"", "<none>"},
  };
  for (const auto& c : cases) EXPECT_EQ(lookup(map, c.domain), c.expected) << c.domain;
}

TEST(DomainMap, LastInsertWinsWithItsFlag) {
  DomainMap<std::string> map;
  map.insert({"example.com", true}, "first");
  map.insert({"example.com", false}, "second");
  EXPECT_EQ(lookup(map, "example.com"), "second");
  EXPECT_EQ(lookup(map, "www.example.com"), "<none>");
}

// "a..b" keeps its empty middle label, so it differs from "a.b". A trailing dot adds an empty
// label, so "trailing." differs from "trailing".
TEST(DomainMap, KeepsEmptyLabels) {
  DomainMap<std::string> map;
  map.insert({"", false}, "empty");
  map.insert({"a..b", false}, "double-dot");
  map.insert({"trailing.", false}, "trailing");
  EXPECT_EQ(lookup(map, ""), "empty");
  EXPECT_EQ(lookup(map, "a..b"), "double-dot");
  EXPECT_EQ(lookup(map, "a.b"), "<none>");
  EXPECT_EQ(lookup(map, "trailing."), "trailing");
  EXPECT_EQ(lookup(map, "trailing"), "<none>");
}

}  // namespace
}  // namespace vantory::core
