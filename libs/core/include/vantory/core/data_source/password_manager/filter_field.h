#pragma once

#include <array>
#include <span>

#include "vantory/util/json/mapping.h"

namespace vantory::core::data_source::password_manager {

// What a rule may test on an export row; the value's origin plays no part.
enum class FilterField { username, email, last_used, service_name, service_url };

inline constexpr std::array<std::string_view, 5> filter_field_names{"username", "email", "last_used", "service_name",
                                                                    "service_url"};
constexpr std::span<const std::string_view> json_variant_names(util::json::Tag<FilterField>) {
  return filter_field_names;
}

}  // namespace vantory::core::data_source::password_manager
