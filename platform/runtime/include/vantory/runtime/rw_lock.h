// The system's read-write lock: many readers or one writer, blocking.
#pragma once

#include <shared_mutex>

namespace vantory::runtime {

using RwLock = std::shared_mutex;

}  // namespace vantory::runtime
