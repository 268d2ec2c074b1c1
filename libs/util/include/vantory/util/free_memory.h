// Memory the allocator keeps for the process after it was freed, handed
// back to the system.
#pragma once

namespace vantory::util {

// Returns the free pages of every allocator arena to the system. A large
// piece of work spread over many threads leaves hundreds of megabytes free
// in their arenas, which stay resident while the program sits idle unless
// given back; the next piece of work asks the system for them again.
void release_free_memory() noexcept;

}  // namespace vantory::util
