#pragma once

#include <cstddef>
#include <vector>

#include "vantory/core/confidence.h"
#include "vantory/core/slice_list.h"
#include "vantory/util/date_time.h"

namespace vantory::core {

// When an account was last used, and every distinct instant of use.
struct AccountUsage {
  struct Use {
    util::DateTime instant;
    SliceList slices;
    Confidence confidence = 0;
    friend bool operator==(const Use&, const Use&) = default;
  };
  Use last_use;
  // One element per distinct instant; in no particular order.
  std::vector<Use> uses;
};

}  // namespace vantory::core
