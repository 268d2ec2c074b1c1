/*
 * Implements the disjoint sets: each position starts as its own root, find walks to the root and
 * then points every position on the walked path straight at it, and unite hangs one root under the
 * other.
 */
#include "pipeline/union_find.h"

#include <numeric>

#include "vantory/util/broken_invariant.h"

namespace vantory::core::pipeline {

// parent_[i] == i marks a root, so every position begins alone in its own set.
UnionFind::UnionFind(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }

std::size_t UnionFind::find(std::size_t i) {
  if (i >= parent_.size()) throw util::BrokenInvariant("union-find position out of range");
  std::size_t root = i;
  while (parent_[root] != root) root = parent_[root];
  // Second walk: with parents 2→1→0, find(2) leaves parent_[2] and parent_[1] both 0.
  while (parent_[i] != root) {
    const std::size_t next = parent_[i];
    parent_[i] = root;
    i = next;
  }
  return root;
}

void UnionFind::unite(std::size_t a, std::size_t b) {
  const std::size_t ra = find(a);
  const std::size_t rb = find(b);
  // Equal roots mean one set already, so nothing changes.
  if (ra != rb) parent_[rb] = ra;
}

}  // namespace vantory::core::pipeline
