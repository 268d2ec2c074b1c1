// Action: what a matching rule asks for, with the priority that decides
// between matching rules; JSON {"type": "ignore" | "keep", "priority": 0..255}.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "vantory/util/json/mapping.h"
#include "vantory/util/result.h"

namespace vantory::filter::rule {

enum class ActionKind : std::uint8_t { ignore, keep };

inline constexpr std::array<std::string_view, 2> action_kind_names{"ignore", "keep"};

struct Action {
  ActionKind kind = ActionKind::keep;
  std::uint8_t priority = 0;

  static constexpr Action ignore(std::uint8_t priority) { return {ActionKind::ignore, priority}; }
  static constexpr Action keep(std::uint8_t priority) { return {ActionKind::keep, priority}; }

  friend bool operator==(const Action&, const Action&) = default;
};

util::Result<Action, util::json::Error> from_json(const util::json::Value& v, util::json::Tag<Action>);
util::json::Value to_json(const Action& action);

}  // namespace vantory::filter::rule
