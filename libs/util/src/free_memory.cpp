#include "vantory/util/free_memory.h"

#include <malloc.h>

namespace vantory::util {

namespace {

// Four keep a program that discovers again and again at its first
// discovery's memory at rest; fewer make the pool's workers wait for each
// other more.
constexpr int max_arenas = 4;
// Blocks from this size on are mapped for themselves. A fixed size: the
// allocator would otherwise raise it to the largest block freed so far (up
// to 32 MiB), and keep such blocks in its arenas after they are freed.
constexpr int mapped_block_bytes = 1 << 20;

}  // namespace

void limit_retained_memory() noexcept {
  ::mallopt(M_ARENA_MAX, max_arenas);
  ::mallopt(M_MMAP_THRESHOLD, mapped_block_bytes);
}

void release_free_memory() noexcept {
  // Every arena, not only the top of the main heap: the freed pages lie
  // between blocks still in use as often as at the end.
  ::malloc_trim(0);
}

}  // namespace vantory::util
