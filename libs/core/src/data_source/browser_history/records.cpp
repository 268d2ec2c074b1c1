// The browser-history kind's records: a visit's filter values and the JSON
// and hash of a slice's origin.
#include <functional>
#include <string>

#include "hash_mix.h"
#include "vantory/core/data_source/browser_history/adapter.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core::data_source::browser_history {

namespace json = util::json;
using filter::value::Value;

// Only the date and URL fields have values, and any other field yields nothing.
std::optional<Value> Adapter::get_value(FilterField field, const Item& visit) {
  switch (field) {
    case FilterField::date: return Value(visit.date);
    case FilterField::url: return Value(visit.url.href());
  }
  return std::nullopt;
}

// Builds the origin as a value tree, in which a missing profile name becomes a JSON null.
json::Value to_json(const Meta& m) {
  json::Value out = json::Value::object();
  out.add("profile_name", m.profile_name ? json::Value(*m.profile_name) : json::Value());
  out.add("browser", ::vantory::browser_history::write_browser_object(m.browser));
  out.add("url", json::Value(m.url.href()));
  return out;
}

// Streams the same three keys as to_json straight into the buffer, and each failed member write
// returns early through TRY.
json::WrittenText to_json_text(json::TextBuffer& out, const Meta& m) {
  json::ObjectText object(out);
  TRY(object.member("profile_name", m.profile_name));
  json::ObjectText browser(object.key("browser"));
  TRY(browser.member("type", ::vantory::browser_history::name_of(m.browser)));
  // The browser object holds only its type name, and it must be closed before the url member goes
  // into the outer object.
  browser.close();
  TRY(object.member("url", m.url.href()));
  object.close();
  return ok;
}

}  // namespace vantory::core::data_source::browser_history

// Mixes the profile name's hash (0 when there is none), the browser's numeric value and the URL
// text's hash into one seed, in that order.
std::size_t std::hash<vantory::core::data_source::browser_history::Meta>::operator()(
    const vantory::core::data_source::browser_history::Meta& m) const noexcept {
  std::size_t seed = 0;
  vantory::core::hash_mix(seed, m.profile_name ? std::hash<std::string>{}(*m.profile_name) : 0);
  vantory::core::hash_mix(seed, static_cast<std::size_t>(m.browser));
  vantory::core::hash_mix(seed, std::hash<std::string>{}(m.url.href()));
  return seed;
}
