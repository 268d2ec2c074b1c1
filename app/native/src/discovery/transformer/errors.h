// The run's element and source errors grouped per data source for the
// errors store.
#pragma once

#include <vector>

#include "discovery/transformer/context.h"
#include "vantory/app/discovery/errors_store.h"
#include "vantory/core/error.h"

namespace vantory::app::discovery::transformer {

// One record per source with at least one error, in the order in which the
// sources first appear among the errors; within a record the errors keep the
// run's order. Each record carries the source as the context holds it
// (password emptied); an error of a source the context does not know is a
// broken invariant.
std::vector<DataSourceErrors> from_core(const Context& context,
                                        std::vector<core::VantoryCollectElementError> element_errors,
                                        std::vector<core::VantoryCollectError> collect_errors);

}  // namespace vantory::app::discovery::transformer
