#include "vantory/util/free_memory.h"

#include <malloc.h>

namespace vantory::util {

void release_free_memory() noexcept {
  // Every arena, not only the top of the main heap: the freed pages lie
  // between blocks still in use as often as at the end.
  ::malloc_trim(0);
}

}  // namespace vantory::util
