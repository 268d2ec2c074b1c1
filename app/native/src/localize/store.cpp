/*
 * Builds the message store for a locale by walking the embedded tree along the locale's
 * dash-separated parts.
 */
#include "vantory/app/localize/store.h"

#include "vantory/app/localize/model.h"

namespace vantory::app::localize {

LocalizationStore LocalizationStore::create(std::string_view locale) {
  LocalizationStore store;
  // Read anew each time: a few kilobytes, at start-up and per locale change.
  auto tree = util::json::read_text<LocalizeNode>(embedded_messages_document());
  // If the embedded document fails to parse, the store has no messages, so every lookup returns
  // its key.
  if (!tree) return store;
  const LocalizeNode* node = &*tree;
  // For "de-AT" the walk goes root, then "de", then "AT", and stops at the first part with no
  // child, keeping the deepest node found; an unknown "fr" keeps the root's messages.
  for (;;) {
    const std::string_view part = locale.substr(0, locale.find('-'));
    const auto child = node->children.find(std::string(part));
    if (child == node->children.end()) break;
    node = &child->second;
    if (part.size() == locale.size()) break;
    locale.remove_prefix(part.size() + 1);
  }
  store.messages_ = node->messages;
  return store;
}

std::string LocalizationStore::get_message(std::string_view key) const {
  if (messages_) {
    if (const auto it = messages_->find(std::string(key)); it != messages_->end()) return it->second;
  }
  // A missing key comes back as the key itself.
  return std::string(key);
}

}  // namespace vantory::app::localize
