/*
 * Turns a registry document into a shared, read-only service registry, or into an error text that
 * carries the load's own error.
 */
#include "vantory/app/registry.h"

namespace vantory::app {

util::Result<std::shared_ptr<const core::ServiceRegistry>, std::string> create_service_registry(
    std::string_view document) {
  auto registry = core::load_service_registry(document);
  if (!registry) return util::Err{"Expected pre-filled service registry. " + registry.error().to_string()};
  return std::shared_ptr<const core::ServiceRegistry>(std::move(*registry));
}

}  // namespace vantory::app
