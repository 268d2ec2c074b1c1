// A value's JSON text, for assertions and failure messages.
#pragma once

#include <string>

#include "vantory/util/json/mapping.h"

namespace vantory::testing {

std::string json_of(const auto& value) { return util::json::to_text(value).value(); }

}  // namespace vantory::testing
