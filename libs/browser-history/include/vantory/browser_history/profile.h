// A browser profile together with its browser.
#pragma once

#include "vantory/browser_history/browser.h"
#include "vantory/browser_history/browser_profile.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/result.h"

namespace vantory::browser_history {

// JSON {"browser": "chrome", "profile": BrowserProfile}, also read as
// [name, profile] and with "profile" first.
struct Profile {
  Browser browser = Browser::chrome;
  BrowserProfile profile;
  friend bool operator==(const Profile&, const Profile&) = default;
};

util::json::Written to_json(const Profile& p);
util::Result<Profile, util::json::Error> from_json(const util::json::Value& v, util::json::Tag<Profile>);

}  // namespace vantory::browser_history
