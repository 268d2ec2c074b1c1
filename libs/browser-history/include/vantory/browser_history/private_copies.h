// The private copies of browser databases beyond the life of their owners:
// the program's quit, and what ended programs left behind.
//
// Each copy lies in a directory of its own under the temporary directory
// ($TMPDIR, "/tmp" when unset), named after the process that made it.
#pragma once

namespace vantory::browser_history {

// Removes every private copy this process still has and makes no new one
// from now on: for the program's quit, when the threads that own the copies
// may never get to remove them.
void remove_private_copies() noexcept;

// Removes the private-copy directories in the temporary directory whose
// process no longer runs (killed, or ended without a quit), this user's
// only. Directories of running processes, and anything not named as ours,
// stay.
void remove_stale_private_copies() noexcept;

}  // namespace vantory::browser_history
