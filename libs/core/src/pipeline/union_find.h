#pragma once

#include <cstddef>
#include <vector>

namespace vantory::core::pipeline {

// Disjoint sets over the positions 0..n-1, without union by rank: a chain of
// unions can make long parent chains, so `find` walks them iteratively.
class UnionFind {
 public:
  explicit UnionFind(std::size_t n);

  // The root of the set of `i`, compressing the path on the way.
  std::size_t find(std::size_t i);
  // Joins the sets of `a` and `b`: b's root gets a's root as parent.
  void unite(std::size_t a, std::size_t b);

 private:
  std::vector<std::size_t> parent_;
};

}  // namespace vantory::core::pipeline
