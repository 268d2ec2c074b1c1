#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "vantory/browser_history/browser.h"
#include "vantory/url/url.h"
#include "vantory/util/json/value.h"
#include "vantory/util/json/write_text.h"

namespace vantory::core::data_source::browser_history {

// Where a browser-history slice came from.
struct Meta {
  // The profile's name; for an unnamed profile that is not the default, its id.
  std::optional<std::string> profile_name;
  ::vantory::browser_history::Browser browser = ::vantory::browser_history::Browser::chrome;
  url::Url url;  // the visited address after cleaning
  friend bool operator==(const Meta&, const Meta&) = default;
};

// {"profile_name": text or null, "browser": {"type": name}, "url": text}
util::json::Value to_json(const Meta& m);
// The same as text: a history's answer holds one for every address visited.
util::json::WrittenText to_json_text(util::json::TextBuffer& out, const Meta& m);

}  // namespace vantory::core::data_source::browser_history

// By the whole content, like equality.
template <>
struct std::hash<vantory::core::data_source::browser_history::Meta> {
  std::size_t operator()(const vantory::core::data_source::browser_history::Meta& m) const noexcept;
};
