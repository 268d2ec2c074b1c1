// A state the program promises never to reach: a programming error, not a
// failure. Failures are values (Result); this is the one exception the
// program throws for its own mistakes. A command that meets one writes the
// message to standard error and rejects the call with it.
#pragma once

#include <stdexcept>

namespace vantory::util {

class BrokenInvariant : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace vantory::util
