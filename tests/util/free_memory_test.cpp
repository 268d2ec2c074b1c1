#include "vantory/util/free_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace vantory::util {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool own_allocator = true;  // the sanitizer's allocator holds the memory, not the C library's
#else
constexpr bool own_allocator = false;
#endif

// Resident pages of this process, in bytes.
std::size_t resident_bytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long size = 0, resident = 0;
  const bool read = f && std::fscanf(f, "%lu %lu", &size, &resident) == 2;
  if (f) std::fclose(f);
  return read ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// Small blocks, freed by the thread that made them, with one kept at the
// end: the arena cannot simply shrink from its top, as it does by itself.
TEST(ReleaseFreeMemory, GivesBackWhatAnEndedThreadFreedBetweenBlocksInUse) {
  if (own_allocator) GTEST_SKIP() << "a sanitizer's allocator";
  constexpr std::size_t block = 4096;
  constexpr std::size_t total = std::size_t{32} << 20;
  std::unique_ptr<char[]> kept;
  std::thread worker([&] {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (std::size_t made = 0; made < total; made += block) {
      blocks.push_back(std::make_unique<char[]>(block));
      blocks.back()[0] = 1;
    }
    kept = std::make_unique<char[]>(block);
  });
  worker.join();
  const std::size_t in_use = resident_bytes();
  release_free_memory();
  const std::size_t after = resident_bytes();
  ASSERT_GT(in_use, total / 2);
  EXPECT_LT(after + total / 2, in_use) << "resident " << in_use << " before, " << after << " after";
}

}  // namespace
}  // namespace vantory::util
