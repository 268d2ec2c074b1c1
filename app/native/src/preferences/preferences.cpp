#include "vantory/app/preferences/preferences.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "vantory/util/text.h"

namespace vantory::app::preferences {

namespace {

std::string to_tag(std::string_view value) {
  value = value.substr(0, value.find_first_of(".@"));
  std::string tag(value);
  std::replace(tag.begin(), tag.end(), '_', '-');
  return tag;
}

// Unset, empty and non-UTF-8 values count as absent.
std::optional<std::string_view> usable_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0' || !util::is_valid_utf8(value)) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

// Only the first candidate counts, so the list of LANGUAGE ends at its
// first entry (which may be empty: ":de" gives the empty tag).
std::string system_locale() {
  if (auto language = usable_env("LANGUAGE")) return to_tag(language->substr(0, language->find(':')));
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto value = usable_env(name)) return to_tag(*value);
  }
  return "en";
}

Preferences default_preferences() {
  Preferences p;
  p.locale = system_locale();
  return p;
}

}  // namespace vantory::app::preferences
