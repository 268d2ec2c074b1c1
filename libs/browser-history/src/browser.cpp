#include "vantory/browser_history/browser.h"

#include "vantory/browser_history/browser/profile.h"

namespace vantory::browser_history {

namespace json = util::json;

json::Value write_browser_object(Browser b) {
  json::Value out = json::Value::object();
  out.add("type", json::Value(name_of(b)));
  return out;
}

util::Result<Browser, json::Error> read_browser_object(const json::Value& v) {
  constexpr std::string_view expected = "internally tagged enum Browser";
  if (v.is_object()) {
    const json::Value* tag = nullptr;
    for (const json::Member& m : v.as_object()) {
      if (m.key != "type") continue;
      if (tag) return Err{json::Error::duplicate_field("type", m.key_position)};
      tag = &m.value;
    }
    if (!tag) return Err{json::Error::missing_field("type", v.position())};
    return json::read<Browser>(*tag);
  }
  if (v.is_array()) {
    const json::Array& items = v.as_array();
    if (items.empty()) return Err{json::Error::invalid_length(0, expected, v.position())};
    const Browser b = TRY(json::read<Browser>(items[0]));
    if (items.size() > 1) return Err{json::too_many_elements(v, 1)};
    return b;
  }
  return Err{json::Error::invalid_type(v, expected)};
}

json::Written to_json(const Profile& p) {
  return json::write_tagged("browser", name_of(p.browser), "profile", TRY(json::write(p.profile)));
}

util::Result<Profile, json::Error> from_json(const json::Value& v, json::Tag<Profile>) {
  static constexpr json::AdjacentlyTagged form{"Profile", "browser", "profile", browser_names};
  return json::read_adjacently_tagged<Profile>(
      v, form, [](std::size_t browser, const json::Value& content) -> util::Result<Profile, json::Error> {
        return Profile{static_cast<Browser>(browser), TRY(json::read<BrowserProfile>(content))};
      });
}

}  // namespace vantory::browser_history
