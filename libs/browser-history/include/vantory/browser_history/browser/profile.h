#pragma once

#include "vantory/browser_history/browser.h"
#include "vantory/browser_history/model/profile.h"

namespace vantory::browser_history {

// A profile together with its browser.
// JSON {"browser": "chrome", "profile": BrowserProfile}, also read as
// [name, profile] and with "profile" first.
struct Profile {
  Browser browser = Browser::chrome;
  BrowserProfile profile;
  friend bool operator==(const Profile&, const Profile&) = default;
};

util::json::Value to_json(const Profile& p);
util::Result<Profile, util::json::Error> from_json(const util::json::Value& v,
                                                   util::json::Tag<Profile>);

}  // namespace vantory::browser_history
