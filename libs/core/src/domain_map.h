// A trie of domain labels keyed from the right (com, example, mail for
// mail.example.com). A lookup answers from the deepest node it reaches: when
// the whole name matched, or when that node's domain includes subdomains.
// There is no fall-back to a shallower node.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "vantory/core/service_domain.h"

namespace vantory::core {

namespace detail {
struct TransparentStringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Calls f(label) for each label from the right until f answers false. An
// empty text is one empty label; empty labels between dots are kept.
template <class F>
void for_each_label_from_right(std::string_view domain, F&& f) {
  std::size_t end = domain.size();
  while (true) {
    const std::size_t dot = end == 0 ? std::string_view::npos : domain.rfind('.', end - 1);
    if (dot == std::string_view::npos) {
      f(domain.substr(0, end));
      return;
    }
    if (!f(domain.substr(dot + 1, end - dot - 1))) return;
    end = dot;
  }
}
}  // namespace detail

template <class V>
struct DomainNode {
  // The value and its include_subdomains flag, set together or not at all.
  std::optional<std::pair<V, bool>> entry;
  std::unordered_map<std::string, std::unique_ptr<DomainNode>, detail::TransparentStringHash,
                     std::equal_to<>>
      children;
};

template <class V>
class DomainMap {
 public:
  // The last insert at a domain wins, with its include_subdomains flag.
  void insert(const ServiceDomain& domain, V value) {
    DomainNode<V>* node = &root_;
    detail::for_each_label_from_right(domain.name, [&](std::string_view label) {
      auto it = node->children.find(label);
      if (it == node->children.end()) {
        it = node->children.emplace(std::string(label), std::make_unique<DomainNode<V>>()).first;
      }
      node = it->second.get();
      return true;
    });
    node->entry.emplace(std::move(value), domain.include_subdomains);
  }

  const V* get(std::string_view domain) const {
    const DomainNode<V>* node = &root_;
    bool whole = true;
    detail::for_each_label_from_right(domain, [&](std::string_view label) {
      const auto it = node->children.find(label);
      if (it == node->children.end()) {
        whole = false;
        return false;
      }
      node = it->second.get();
      return true;
    });
    if (!node->entry) return nullptr;
    if (whole || node->entry->second) return &node->entry->first;
    return nullptr;
  }

 private:
  DomainNode<V> root_;
};

}  // namespace vantory::core
