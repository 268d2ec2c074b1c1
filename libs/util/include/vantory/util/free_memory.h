// Memory the allocator keeps for the process after it was freed: less of it
// kept, and what is kept handed back to the system.
#pragma once

namespace vantory::util {

// For a program that stays open between large pieces of work: a few arenas
// shared by all threads instead of one for every thread that ever ran at the
// same time as others, each holding on to what its largest piece of work
// freed; and large blocks handed back as soon as they are freed instead of
// kept for the next of their size. Called once, at start-up.
void limit_retained_memory() noexcept;

// Returns the free pages of every allocator arena to the system. A large
// piece of work spread over many threads leaves hundreds of megabytes free
// in their arenas, which stay resident while the program sits idle unless
// given back; the next piece of work asks the system for them again.
void release_free_memory() noexcept;

}  // namespace vantory::util
