// The native message tree: messages at each node, child nodes by locale
// part ("de" under the root for German).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vantory/util/json/error.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/result.h"

namespace vantory::app::localize {

struct LocalizeNode {
  std::unordered_map<std::string, std::string> messages;
  std::map<std::string, LocalizeNode> children;  // none when absent
};

// {"messages": {key: text}, "children": {part: node}}; "children" may be
// absent, other keys are ignored.
Result<LocalizeNode, util::json::Error> from_json(const util::json::Value& v, util::json::Tag<LocalizeNode>);

// The tree compiled into the program (English at the root, German under
// "de").
std::string_view embedded_messages_document();

}  // namespace vantory::app::localize
