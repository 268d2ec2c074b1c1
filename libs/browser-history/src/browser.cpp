/*
 * Reads and writes a Browser as JSON in internally tagged form: writing always gives an object
 * with a single "type" member, while reading accepts that object or a one-element array holding
 * the browser's name.
 */
#include "vantory/browser_history/browser.h"

#include "vantory/util/json/mapping.h"

namespace vantory::browser_history {

namespace json = util::json;

json::Value write_browser_object(Browser b) {
  json::Value out = json::Value::object();
  out.add("type", json::Value(name_of(b)));
  return out;
}

// An object must have exactly one "type" member, and any other members are ignored. An array must
// have exactly one element. That element is read before the length is checked, so ["bogus", x]
// reports the bad name rather than the extra element.
util::Result<Browser, json::Error> read_browser_object(const json::Value& v) {
  constexpr std::string_view expected = "internally tagged enum Browser";
  if (v.is_object()) {
    const json::Value* tag = nullptr;
    for (const json::Member& m : v.as_object()) {
      if (m.key != "type") continue;
      // The duplicate is reported at the position of its second key.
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

}  // namespace vantory::browser_history
