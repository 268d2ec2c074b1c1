#pragma once

#include <array>
#include <span>

#include "vantory/util/json/mapping.h"

namespace vantory::core::data_source::email_inbox {

// What a rule may test on a message.
enum class FilterField { mailbox_name, received_at, from, to };

inline constexpr std::array<std::string_view, 4> filter_field_names{"mailbox_name", "received_at", "from", "to"};
constexpr std::span<const std::string_view> json_variant_names(util::json::Tag<FilterField>) {
  return filter_field_names;
}

}  // namespace vantory::core::data_source::email_inbox
