// URL parser: a parsed address written out parses to the same address
// (href(parse(href(x))) == href(x)), also relative to a base and after the
// setters. Input: lines; the first is the address, the second a reference
// against it, the rest values for the setters.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/check.h"
#include "vantory/url/url.h"

namespace {

using vantory::url::Url;

void reads_back(const Url& u) {
  const auto again = Url::parse(u.href());
  FUZZ_CHECK(again);
  FUZZ_CHECK(again->href() == u.href());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines;
  while (lines.size() < 8) {
    const auto lf = rest.find('\n');
    lines.push_back(rest.substr(0, lf));
    if (lf == std::string_view::npos) break;
    rest.remove_prefix(lf + 1);
  }
  // The whole input as one address too: line breaks are part of what the
  // parser must cope with.
  if (const auto whole = Url::parse(std::string_view(reinterpret_cast<const char*>(data), size))) reads_back(*whole);

  auto base = Url::parse(lines[0]);
  if (!base) return 0;
  reads_back(*base);
  if (lines.size() > 1) {
    if (const auto relative = Url::parse(lines[1], *base)) reads_back(*relative);
  }
  Url u = *base;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::string_view value = lines[i];
    switch (i) {
      case 2: u.set_username(value); break;
      case 3: u.set_password(value); break;
      case 4: u.set_search(value); break;
      case 5: u.set_hash(value); break;
      case 6: u.set_query(value.empty() ? std::nullopt : std::optional(value)); break;
      default: u.set_fragment(value.empty() ? std::nullopt : std::optional(value)); break;
    }
    reads_back(u);
  }
  return 0;
}
