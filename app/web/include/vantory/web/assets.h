// The built pages, compiled into the program: every file the web views load
// over the app scheme.
#pragma once

#include <span>

#include "vantory/shell/assets.h"

namespace vantory::web {

// The pages' files, ordered by path.
std::span<const shell::Asset> assets();

}  // namespace vantory::web
