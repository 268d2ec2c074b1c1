// The service registry the program starts with: read from the document
// compiled into it, filled before anything else can see it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "vantory/core/service_registry.h"
#include "vantory/util/result.h"

namespace vantory::app {

// Reads every entry of the document and registers it in order (a later
// entry with the same id replaces an earlier one). The error is the fatal
// message the process ends with: "Expected pre-filled service registry."
// and the reader's error.
util::Result<std::shared_ptr<const core::ServiceRegistry>, std::string> create_service_registry(
    std::string_view document = core::embedded_service_registry_document());

}  // namespace vantory::app
