#pragma once

#include <optional>
#include <string>

#include "vantory/util/json/mapping.h"

namespace vantory::browser_history {

// One profile of one browser.
struct BrowserProfile {
  // Display name; none when the browser gives none or it is blank.
  std::optional<std::string> name;
  // The profile's identity within its browser (a directory name or path).
  std::string id;
  bool is_default = false;

  static constexpr std::string_view json_name = "BrowserProfile";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("name", &BrowserProfile::name), json::field("id", &BrowserProfile::id),
                      json::field("is_default", &BrowserProfile::is_default)};
  }
  friend bool operator==(const BrowserProfile&, const BrowserProfile&) = default;
};

}  // namespace vantory::browser_history
