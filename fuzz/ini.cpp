// Firefox's profiles.ini reader: any text parses or names a line within it,
// and what parses can be asked for every key it holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ini/parser.h"
#include "support/check.h"
#include "vantory/util/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The reader is given decoded text only.
  if (!vantory::util::is_valid_utf8(text)) return 0;
  const auto ini = vantory::browser_history::ini::Parser::parse(text);
  if (!ini) {
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    FUZZ_CHECK(ini.error().line >= 1 && ini.error().line <= lines);
    FUZZ_CHECK(!ini.error().to_string().empty());
    return 0;
  }
  const auto& sections = ini->sections();
  for (std::size_t i = 0; i < sections.size(); ++i) {
    // Each section once, in the order of its first header.
    FUZZ_CHECK(std::find(sections.begin() + static_cast<std::ptrdiff_t>(i) + 1, sections.end(), sections[i]) ==
               sections.end());
    for (const std::string_view key : {"Name", "Path", "IsRelative", "Default", ""}) (void)ini->get(sections[i], key);
  }
  FUZZ_CHECK(!ini->get("\x01 no such section", "Path"));
  return 0;
}
