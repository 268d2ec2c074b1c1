// Behaviour of the Url API beyond the getters the conformance data covers.
#include <gtest/gtest.h>

#include "vantory/url/url.h"

namespace {

using vantory::url::HostKind;
using vantory::url::ParseErrorKind;
using vantory::url::Url;

Url parse_ok(std::string_view input) {
  auto url = Url::parse(input);
  if (!url) throw std::runtime_error("does not parse: " + std::string(input));
  return *std::move(url);
}

TEST(Url, HostKindTellsDomainsApart) {
  const struct {
    const char* input;
    HostKind kind;
  } cases[] = {
      {"https://example.com/", HostKind::Domain},
      {"https://B\xC3\xBC"
       "cher.example/",
       HostKind::Domain},
      {"http://192.168.0.1/", HostKind::Ipv4},
      {"http://0x7f.1/", HostKind::Ipv4},
      {"http://[::1]/", HostKind::Ipv6},
      {"sc://example.com/", HostKind::Opaque},
      {"sc://", HostKind::Empty},
      {"file:///etc/hosts", HostKind::Empty},
      {"file://localhost/etc", HostKind::Empty},
      {"mailto:someone@example.com", HostKind::None},
      {"sc:/path", HostKind::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_ok(c.input).host_kind(), c.kind) << c.input;
  }
}

TEST(Url, PortIsNumberAndText) {
  const struct {
    const char* input;
    std::optional<std::uint16_t> port;
    const char* text;
  } cases[] = {
      {"https://example.com:8443/", 8443, "8443"},
      {"https://example.com:443/", std::nullopt, ""},
      {"http://example.com:0/", 0, "0"},
      {"http://example.com:00080/", std::nullopt, ""},
      {"sc://h:65535", 65535, "65535"},
      {"http://[::1]:81/", 81, "81"},
  };
  for (const auto& c : cases) {
    const Url url = parse_ok(c.input);
    EXPECT_EQ(url.port(), c.port) << c.input;
    EXPECT_EQ(url.port_text(), c.text) << c.input;
  }
}

TEST(Url, QueryAndFragmentTellAbsentFromEmpty) {
  const Url none = parse_ok("https://example.com/p");
  EXPECT_EQ(none.query(), std::nullopt);
  EXPECT_EQ(none.fragment(), std::nullopt);
  const Url empty = parse_ok("https://example.com/p?#");
  EXPECT_EQ(empty.query(), "");
  EXPECT_EQ(empty.fragment(), "");
  EXPECT_EQ(empty.search(), "");
  EXPECT_EQ(empty.hash(), "");
  const Url full = parse_ok("https://example.com/p?a=1#top");
  EXPECT_EQ(full.query(), "a=1");
  EXPECT_EQ(full.fragment(), "top");
  EXPECT_EQ(full.scheme(), "https");
  EXPECT_FALSE(full.has_opaque_path());
  EXPECT_TRUE(parse_ok("mailto:x@example.com").has_opaque_path());
}

TEST(Url, ErrorsNameTheFaultWithoutQuotingInput) {
  const struct {
    const char* input;
    ParseErrorKind kind;
  } cases[] = {
      {"/relative/path", ParseErrorKind::relative_without_base},
      {"https://", ParseErrorKind::missing_host},
      {"https://user:secret@/", ParseErrorKind::missing_host},
      {"https://example.com:99999/", ParseErrorKind::invalid_port},
      {"https://example.com:8a/", ParseErrorKind::invalid_port},
      {"https://1.2.3.256/", ParseErrorKind::invalid_ipv4},
      {"https://[1:2::3::4]/", ParseErrorKind::invalid_ipv6},
      {"sc://a b/", ParseErrorKind::invalid_host_character},
      {"https://a%20b/", ParseErrorKind::invalid_domain_character},
      {"https://xn--a.example/", ParseErrorKind::invalid_domain},
  };
  for (const auto& c : cases) {
    const auto url = Url::parse(c.input);
    ASSERT_FALSE(url.has_value()) << c.input;
    EXPECT_EQ(url.error().kind, c.kind) << c.input;
    EXPECT_EQ(url.error().text().find("secret"), std::string_view::npos);
  }
  EXPECT_EQ(Url::parse("x").error().text(), "relative URL without a base");
  const Url opaque = parse_ok("mailto:x@example.com");
  EXPECT_EQ(Url::parse("other", opaque).error().kind, ParseErrorKind::relative_to_opaque_base);
}

TEST(Url, RecordSettersKeepTheWholeValue) {
  Url url = parse_ok("https://example.com/p?old#frag");
  url.set_query("?a b#c");
  EXPECT_EQ(url.href(), "https://example.com/p??a%20b%23c#frag");
  url.set_query(std::nullopt);
  EXPECT_EQ(url.href(), "https://example.com/p#frag");
  url.set_query("");
  EXPECT_EQ(url.href(), "https://example.com/p?#frag");
  url.set_fragment("#x y");
  EXPECT_EQ(url.href(), "https://example.com/p?##x%20y");
  url.set_fragment(std::nullopt);
  EXPECT_EQ(url.href(), "https://example.com/p?");
}

TEST(Url, SettersKeepOtherComponents) {
  Url url = parse_ok("https://example.com:8080/a/b?q#f");
  url.set_username("me@home");
  url.set_password("p:w");
  EXPECT_EQ(url.href(), "https://me%40home:p%3Aw@example.com:8080/a/b?q#f");
  EXPECT_EQ(url.username(), "me%40home");
  EXPECT_EQ(url.password(), "p%3Aw");
  EXPECT_EQ(url.hostname(), "example.com");
  EXPECT_EQ(url.port(), 8080);
  EXPECT_EQ(url.pathname(), "/a/b");
  url.set_username("");
  EXPECT_EQ(url.href(), "https://:p%3Aw@example.com:8080/a/b?q#f");
  url.set_password("");
  EXPECT_EQ(url.href(), "https://example.com:8080/a/b?q#f");
  EXPECT_EQ(url, parse_ok("HTTPS://EXAMPLE.COM:8080/a/b?q#f"));

  // A value read from the Url itself survives the rebuild.
  url.set_hash(url.pathname());
  url.set_search(url.href());
  EXPECT_EQ(url.href(), "https://example.com:8080/a/b?https://example.com:8080/a/b?q%23/a/b#/a/b");
}

TEST(Url, DroppingCredentialsQueryAndFragmentAtOnceEqualsTheFourSetters) {
  for (const char* address : {
           "https://user:pw@Shop.Example.COM:8443/account/Sign-In?next=/login#top",
           "https://:pw@example.com/",
           "https://user@example.com/a?",
           "http://example.com/#",
           "https://example.com",
           "http://[::1]:8080/x?y#z",
           "http://192.168.0.1/login?x=1",
           "file:///home/me/login.html?q#f",
           "mailto:x@example.com?subject=hi",
           "sc://u:p@host/p?q#f",
           "web+x:/.//p?q",
           "data:text/plain,login#frag",
       }) {
    const Url url = parse_ok(address);
    Url expected = url;
    expected.set_fragment(std::nullopt);
    expected.set_query(std::nullopt);
    expected.set_username("");
    expected.set_password("");
    const Url cleaned = url.without_credentials_query_and_fragment();
    EXPECT_EQ(cleaned.href(), expected.href()) << address;
    EXPECT_EQ(cleaned.hostname(), expected.hostname()) << address;
    EXPECT_EQ(cleaned.host(), expected.host()) << address;
    EXPECT_EQ(cleaned.port(), expected.port()) << address;
    EXPECT_EQ(cleaned.pathname(), expected.pathname()) << address;
    EXPECT_EQ(cleaned.username(), "") << address;
    EXPECT_EQ(cleaned.password(), "") << address;
    EXPECT_EQ(cleaned.query(), std::nullopt) << address;
    EXPECT_EQ(cleaned.fragment(), std::nullopt) << address;
    EXPECT_EQ(cleaned.host_kind(), expected.host_kind()) << address;
    EXPECT_EQ(cleaned.origin(), expected.origin()) << address;
  }
}

TEST(Url, RelativeResolution) {
  const Url base = parse_ok("https://user@example.com/dir/page?x#y");
  const struct {
    const char* input;
    const char* href;
  } cases[] = {
      {"other", "https://user@example.com/dir/other"}, {"../up", "https://user@example.com/up"},
      {"?q", "https://user@example.com/dir/page?q"},   {"#f", "https://user@example.com/dir/page?x#f"},
      {"//other.example/", "https://other.example/"},  {"", "https://user@example.com/dir/page?x"},
  };
  for (const auto& c : cases) {
    const auto url = Url::parse(c.input, base);
    ASSERT_TRUE(url.has_value()) << c.input;
    EXPECT_EQ(url->href(), c.href) << c.input;
  }
}

// Domains whose ASCII form outgrows the first IDNA buffer, and bytes that are
// not UTF-8, take paths the conformance data never reaches.
TEST(Url, LongInternationalDomainsAndStrayBytes) {
  std::string domain, expected;
  for (int i = 0; i < 60; ++i) {
    domain += i == 0 ? "" : ".";
    domain += "b\xC3\xBC";
    expected += i == 0 ? "" : ".";
    expected += "xn--b-eha";
  }
  const Url url = parse_ok("https://" + domain + "/");
  EXPECT_EQ(url.hostname(), expected);
  EXPECT_EQ(url.host_kind(), HostKind::Domain);

  EXPECT_EQ(parse_ok("https://example.com/\xFF\xFE?\xC3#\x80").href(), "https://example.com/%FF%FE?%C3#%80");
  EXPECT_EQ(Url::parse("https://\xFF.example/").error().kind, ParseErrorKind::invalid_domain);
  EXPECT_EQ(Url::parse("https://%FF.example/").error().kind, ParseErrorKind::invalid_domain);
}

}  // namespace
