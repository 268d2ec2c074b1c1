// An open-addressing table from keys to positions (indices into a vector
// kept by the caller), for the grouping stages: a slot is a stored hash, a
// key and a position, so a lookup touches one or two cache lines instead of
// a chain of nodes, and inserting allocates only when the table grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vantory::core::pipeline {

// `Key` is small and cheap to copy (a pointer, a string_view whose text
// outlives the table). Keys are never removed.
template <class Key, class Hash = std::hash<Key>, class Equal = std::equal_to<Key>>
class FlatIndex {
 public:
  // The position stored for `key`, and whether it was inserted (with
  // `position`) or already there.
  std::pair<std::size_t, bool> try_emplace(const Key& key, std::size_t position) {
    bool inserted = false;
    const std::size_t at = find_or_insert(key, [&] {
      inserted = true;
      return position;
    });
    return {at, inserted};
  }

  // The position stored for `key`; when there is none, make() gives it.
  // make() must not use this table.
  template <class Make>
  std::size_t find_or_insert(const Key& key, Make&& make) {
    return find_or_insert_hashed(key, mixed(Hash{}(key)), std::forward<Make>(make));
  }

  // The same with the key's hash already taken (by hashed(), perhaps on
  // another thread).
  template <class Make>
  std::size_t find_or_insert_hashed(const Key& key, std::size_t hash, Make&& make) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.position == empty) {
        const std::size_t position = make();
        slot = Slot{hash, key, position};
        ++size_;
        return position;
      }
      if (slot.hash == hash && Equal{}(slot.key, key)) return slot.position;
    }
  }

  std::size_t size() const noexcept { return size_; }

  // Room for `keys` keys without growing.
  void reserve(std::size_t keys) {
    std::size_t slots = slots_.empty() ? 64 : slots_.size();
    while (keys * 2 > slots) slots *= 2;
    if (slots != slots_.size()) rehash(slots);
  }

  static std::size_t hashed(const Key& key) noexcept { return mixed(Hash{}(key)); }

 private:
  static constexpr std::size_t empty = static_cast<std::size_t>(-1);
  struct Slot {
    std::size_t hash = 0;
    Key key{};
    std::size_t position = empty;
  };

  // Pointers and some standard hashes leave the low bits alike; the table
  // indexes by the low bits.
  static std::size_t mixed(std::size_t h) noexcept {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
  }

  void grow() { rehash(slots_.empty() ? 64 : slots_.size() * 2); }

  void rehash(std::size_t slots) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots));
    const std::size_t mask = slots_.size() - 1;
    for (Slot& slot : old) {
      if (slot.position == empty) continue;
      std::size_t i = slot.hash & mask;
      while (slots_[i].position != empty) i = (i + 1) & mask;
      slots_[i] = std::move(slot);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace vantory::core::pipeline
