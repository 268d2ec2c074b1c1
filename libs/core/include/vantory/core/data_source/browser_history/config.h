/*
 * Configuration of the browser-history source kind: the profiles to read, whose JSON object has a
 * single browser_profiles field.
 */
#pragma once

#include <vector>

#include "vantory/browser_history/history.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core::data_source::browser_history {

// The profiles to read, in the user's order.
struct Config {
  std::vector<::vantory::browser_history::Profile> browser_profiles;

  static constexpr std::string_view json_name = "Config";
  static constexpr auto json_fields() {
    return std::tuple{util::json::field("browser_profiles", &Config::browser_profiles)};
  }
  // Two configurations are equal only when their profile lists match element by element in the
  // same order.
  friend bool operator==(const Config&, const Config&) = default;
};

}  // namespace vantory::core::data_source::browser_history
