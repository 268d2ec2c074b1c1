#pragma once

#include <vector>

#include "vantory/core/account.h"
#include "vantory/core/account_slice.h"
#include "vantory/core/error.h"
#include "vantory/core/unmatched_account_slice.h"

namespace vantory::core {

// The result of one discovery run. A slice's index is its position in
// `slice_metas`; accounts and usages refer to slices only by index.
struct VantoryDiscovery {
  std::vector<AccountSliceMeta> slice_metas;
  std::vector<UnmatchedAccountSlice> unmatched_slices;  // in no particular order
  std::vector<Account> accounts;                        // in no particular order
  std::vector<VantoryCollectElementError> element_errors;
  std::vector<VantoryCollectError> collect_errors;
};

}  // namespace vantory::core
