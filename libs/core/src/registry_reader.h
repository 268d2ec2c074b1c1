// The registry document read in one pass, straight into its entries.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "vantory/core/service.h"

namespace vantory::core {

// The entries of a registry document written in the shape the registry is
// shipped in: every record an object of its own keys, each key once, texts
// and web addresses that read. For such a document it gives exactly what
// util::json::read_text<std::vector<ServiceInformation>> gives, without the
// document tree between. For anything else it gives nothing, and the strict
// reader reads the document instead: it alone knows what to say about a
// document that is not right.
std::optional<std::vector<ServiceInformation>> read_registry_in_one_pass(std::string_view document);

}  // namespace vantory::core
