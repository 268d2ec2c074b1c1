// The native messages of one locale: window titles, the menu, the dialog
// for external addresses, the titles of the file chooser.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantory::app::localize {

class LocalizationStore {
 public:
  // The messages for a language tag: the tag's parts (split at "-") are
  // followed down the tree as far as a child of exactly that name exists,
  // so "de", "de-DE" and "de-AT-1996" are German and "DE", "en", "fr" and ""
  // English. A child's messages replace its parent's whole. Never fails: an
  // unreadable tree gives a store without messages.
  static LocalizationStore create(std::string_view locale);

  // The message, or the key itself when there is none.
  std::string get_message(std::string_view key) const;

 private:
  std::optional<std::unordered_map<std::string, std::string>> messages_;
};

}  // namespace vantory::app::localize
