/*
 * Holds the current message store behind a shared pointer, paired with a version counter. Readers
 * take the shared lock, and load_messages swaps in a new store under the exclusive lock and bumps
 * the version. current() hands out the pair, so a caller can keep using a store after it has been
 * replaced.
 */
#include "vantory/app/localize/manager.h"

#include <mutex>
#include <shared_mutex>

namespace vantory::app::localize {

LocalizationManager::LocalizationManager(LocalizationStore store)
    : current_{std::make_shared<const LocalizationStore>(std::move(store)), 0} {}

std::string LocalizationManager::get_message(std::string_view key) const {
  std::shared_lock lock(lock_);
  return current_.store->get_message(key);
}

void LocalizationManager::load_messages(LocalizationStore store) {
  // The new store is built before the lock is taken, so the exclusive section covers only the
  // swap.
  auto next = std::make_shared<const LocalizationStore>(std::move(store));
  std::unique_lock lock(lock_);
  current_ = {std::move(next), current_.version + 1};
}

StoreSnapshot LocalizationManager::current() const {
  std::shared_lock lock(lock_);
  return current_;
}

}  // namespace vantory::app::localize
