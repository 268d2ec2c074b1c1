/*
 * Embeds the message file in read-only data at build time and parses it as a tree of LocalizeNode,
 * each node holding a message map and optional named children.
 */
#include "vantory/app/localize/model.h"

#include <optional>

// The bytes of the file named by VANTORY_LOCALIZE_MESSAGES_PATH, which must expand to a string
// literal, lie between the two hidden symbols. The zero byte after the end symbol is outside that
// range, so the view leaves it out while the data stays terminated.
asm(".section .rodata\n"
    ".global vantory_localize_messages_begin\n"
    ".hidden vantory_localize_messages_begin\n"
    ".global vantory_localize_messages_end\n"
    ".hidden vantory_localize_messages_end\n"
    "vantory_localize_messages_begin:\n"
    ".incbin \"" VANTORY_LOCALIZE_MESSAGES_PATH
    "\"\n"
    "vantory_localize_messages_end:\n"
    ".byte 0\n"
    ".previous\n");

extern "C" const char vantory_localize_messages_begin[];
extern "C" const char vantory_localize_messages_end[];

namespace vantory::app::localize {

std::string_view embedded_messages_document() {
  // The length is the distance between the two symbols.
  return std::string_view(vantory_localize_messages_begin,
                          static_cast<std::size_t>(vantory_localize_messages_end - vantory_localize_messages_begin));
}

Result<LocalizeNode, util::json::Error> from_json(const util::json::Value& v, util::json::Tag<LocalizeNode>) {
  if (!v.is_object()) return Err{util::json::Error::invalid_type(v, "struct LocalizeNode")};
  const util::json::Value* messages = v.find("messages");
  if (messages == nullptr) return Err{util::json::Error::missing_field("messages", v.position())};
  LocalizeNode node;
  node.messages = TRY((util::json::read<std::unordered_map<std::string, std::string>>(*messages)));
  // A missing or null "children" leaves the node without children, and any other non-object is an
  // error; with repeated keys the last one wins through insert_or_assign.
  if (const util::json::Value* children = v.find("children"); children != nullptr && !children->is_null()) {
    if (!children->is_object()) return Err{util::json::Error::invalid_type(*children, "a map")};
    for (const util::json::Member& m : children->as_object()) {
      node.children.insert_or_assign(m.key, TRY(util::json::read<LocalizeNode>(m.value)));
    }
  }
  return node;
}

}  // namespace vantory::app::localize
