/*
 * Maps Action to and from JSON as {"type": kind name, "priority": number}. The tag's index into
 * action_kind_names becomes the ActionKind, so those names must follow the enum's order; the
 * priority must read as a std::uint8_t.
 */
#include "vantory/filter/rule/action.h"

namespace vantory::filter::rule {

namespace json = util::json;
using util::Result;

Result<Action, json::Error> from_json(const json::Value& v, json::Tag<Action>) {
  static constexpr json::AdjacentlyTagged form{"Action", "type", "priority", action_kind_names};
  return json::read_adjacently_tagged<Action>(
      v, form, [](std::size_t tag, const json::Value& content) -> Result<Action, json::Error> {
        return Action{static_cast<ActionKind>(tag), TRY(json::read<std::uint8_t>(content))};
      });
}

json::Value to_json(const Action& action) {
  return json::write_tagged("type", action_kind_names[static_cast<std::size_t>(action.kind)], "priority",
                            json::Value(action.priority));
}

}  // namespace vantory::filter::rule
