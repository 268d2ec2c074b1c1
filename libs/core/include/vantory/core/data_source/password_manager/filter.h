#pragma once

#include <array>
#include <optional>
#include <span>

#include "vantory/filter/value/value.h"
#include "vantory/password_manager/export_slice.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core::data_source::password_manager {

// What a rule may test on an export row; the value's origin plays no part.
enum class FilterField { username, email, last_used, service_name, service_url };

inline constexpr std::array<std::string_view, 5> filter_field_names{
    "username", "email", "last_used", "service_name", "service_url"};
constexpr std::span<const std::string_view> json_variant_names(util::json::Tag<FilterField>) {
  return filter_field_names;
}

std::optional<filter::value::Value> get_value(FilterField field,
                                              const ::vantory::password_manager::ExportSlice& row);

}  // namespace vantory::core::data_source::password_manager
