// Folding several hashes into one, for records hashed by their whole content.
#pragma once

#include <cstddef>

namespace vantory::core {

inline void hash_mix(std::size_t& seed, std::size_t h) noexcept {
  seed ^= h + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

}  // namespace vantory::core
