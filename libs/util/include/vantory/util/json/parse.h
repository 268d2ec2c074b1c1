// Parsing JSON text into a Value.
#pragma once

#include <string_view>

#include "vantory/util/json/error.h"
#include "vantory/util/json/value.h"
#include "vantory/util/result.h"

namespace vantory::util::json {

// Arrays and objects nested deeper than this fail to parse, so hostile input
// cannot exhaust the stack of the parser or of the readers that walk it.
inline constexpr std::size_t max_nesting_depth = 128;

enum class DuplicateKeys {
  keep,       // every member stays, in order: strict readers refuse repeats
  last_wins,  // one member per key, holding the last value (command arguments)
};

struct ParseOptions {
  DuplicateKeys duplicate_keys = DuplicateKeys::keep;
};

// The whole text must be one JSON value, with only white space around it.
Result<Value, Error> parse(std::string_view text, ParseOptions options = {});

}  // namespace vantory::util::json
