// A trie of domain labels keyed from the right (com, example, mail for
// mail.example.com). A lookup answers from the deepest node it reaches: when
// the whole name matched, or when that node's domain includes subdomains.
// There is no fall-back to a shallower node.
//
// The trie is kept flat: a node is known by the text of its path (the
// domain's suffix after a dot, "example.com" for com -> example), and one
// open-addressing table holds every node. A step down the trie is one probe
// of that table, whose hash goes on from the parent's, instead of a chain of
// per-node maps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantory/core/service_domain.h"

namespace vantory::core {

namespace detail {

struct TransparentStringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Calls f(path, hash) for the path of each label from the right (the text
// from the label's start to the end of the domain) until f answers false.
// An empty text is one empty label; empty labels between dots are kept.
// The hash of a path goes on from its parent's over the bytes in front of
// it, read from the right: equal paths hash alike.
template <class F>
void for_each_path_from_right(std::string_view domain, F&& f) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a, over the bytes from the right
  std::size_t hashed = domain.size();          // bytes from here on are hashed
  auto hash_down_to = [&](std::size_t start) {
    while (hashed > start) {
      hash ^= static_cast<unsigned char>(domain[--hashed]);
      hash *= 0x100000001b3ULL;
    }
  };
  std::size_t end = domain.size();
  while (true) {
    const std::size_t dot = end == 0 ? std::string_view::npos : domain.rfind('.', end - 1);
    const std::size_t start = dot == std::string_view::npos ? 0 : dot + 1;
    hash_down_to(start);
    // The label's length ends the hash too, so that "" and a path whose
    // bytes hash back to the start value differ.
    if (!f(domain.substr(start), hash ^ (domain.size() - start))) return;
    if (dot == std::string_view::npos) return;
    end = dot;
  }
}

}  // namespace detail

template <class V>
class DomainMap {
 public:
  // The last insert at a domain wins, with its include_subdomains flag.
  void insert(const ServiceDomain& domain, V value) {
    const std::string_view name = names_.emplace_back(domain.name);
    std::size_t node = no_node;
    detail::for_each_path_from_right(name, [&](std::string_view path, std::uint64_t hash) {
      node = find_or_add(path, hash);
      return true;
    });
    nodes_[node].emplace(std::move(value), domain.include_subdomains);
  }

  // Room for `paths` nodes (a domain makes one per label, shared with the
  // domains of the same suffix) without growing.
  void reserve(std::size_t paths) {
    nodes_.reserve(paths);
    std::size_t slots = slots_.empty() ? 64 : slots_.size();
    while (paths * 2 > slots) slots *= 2;
    if (slots > slots_.size()) rehash(slots);
  }

  const V* get(std::string_view domain) const {
    if (slots_.empty()) return nullptr;
    std::size_t node = no_node;
    bool whole = true;
    detail::for_each_path_from_right(domain, [&](std::string_view path, std::uint64_t hash) {
      const std::size_t found = find(path, hash);
      if (found == no_node) {
        whole = false;
        return false;
      }
      node = found;
      return true;
    });
    if (node == no_node || !nodes_[node]) return nullptr;
    const auto& entry = *nodes_[node];
    if (whole || entry.second) return &entry.first;
    return nullptr;
  }

 private:
  static constexpr std::size_t no_node = static_cast<std::size_t>(-1);
  struct Slot {
    std::uint64_t hash = 0;
    std::string_view path;  // into names_
    std::size_t node = no_node;
  };

  std::size_t find(std::string_view path, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.node == no_node) return no_node;
      if (slot.hash == hash && slot.path == path) return slot.node;
    }
  }

  std::size_t find_or_add(std::string_view path, std::uint64_t hash) {
    if ((nodes_.size() + 1) * 2 > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.node == no_node) {
        slot = Slot{hash, path, nodes_.size()};
        nodes_.emplace_back();
        return slot.node;
      }
      if (slot.hash == hash && slot.path == path) return slot.node;
    }
  }

  void grow() { rehash(slots_.empty() ? 64 : slots_.size() * 2); }

  void rehash(std::size_t slots) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots));
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.node == no_node) continue;
      std::size_t i = slot.hash & mask;
      while (slots_[i].node != no_node) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::deque<std::string> names_;  // the inserted names, which the paths view; never moved
  // Per node, the value and its include_subdomains flag, set together or
  // not at all.
  std::vector<std::optional<std::pair<V, bool>>> nodes_;
  std::vector<Slot> slots_;
};

}  // namespace vantory::core
