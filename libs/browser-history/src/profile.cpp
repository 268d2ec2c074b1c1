/*
 * Converts a Profile to and from JSON, adjacently tagged: the browser's name under "browser" and
 * its profile under "profile".
 */
#include "vantory/browser_history/profile.h"

namespace vantory::browser_history {

namespace json = util::json;

json::Written to_json(const Profile& p) {
  return json::write_tagged("browser", name_of(p.browser), "profile", TRY(json::write(p.profile)));
}

util::Result<Profile, json::Error> from_json(const json::Value& v, json::Tag<Profile>) {
  static constexpr json::AdjacentlyTagged form{"Profile", "browser", "profile", browser_names};
  return json::read_adjacently_tagged<Profile>(
      v, form, [](std::size_t browser, const json::Value& content) -> util::Result<Profile, json::Error> {
        // The reader passes the browser's index in browser_names, which is cast back to Browser.
        return Profile{static_cast<Browser>(browser), TRY(json::read<BrowserProfile>(content))};
      });
}

}  // namespace vantory::browser_history
