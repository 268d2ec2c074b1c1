// The native messages of the current locale, shared by every command and
// switched by the locale command.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "vantory/app/localize/store.h"
#include "vantory/runtime/rw_lock.h"

namespace vantory::app::localize {

// A store and the number of switches before it (0 for the start-up store),
// so that users of a store can tell the newer of two.
struct StoreSnapshot {
  std::shared_ptr<const LocalizationStore> store;
  std::uint64_t version = 0;
};

class LocalizationManager {
 public:
  explicit LocalizationManager(LocalizationStore store);

  // Looks the key up under the read lock.
  std::string get_message(std::string_view key) const;

  // Replaces the store under the write lock.
  void load_messages(LocalizationStore store);

  // The current store, under the read lock.
  StoreSnapshot current() const;

 private:
  mutable runtime::RwLock lock_;
  StoreSnapshot current_;
};

// The start-up store for the preferred locale.
inline LocalizationStore load_localizations(std::string_view locale) { return LocalizationStore::create(locale); }

}  // namespace vantory::app::localize
