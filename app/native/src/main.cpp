// Start-up of the application.
#include <cstdio>
#include <cstdlib>

#include "vantory/core/util/service_registry.h"
#include "vantory/runtime/signals.h"

int main() {
  // A write to a closed socket must fail, not end the process.
  vantory::runtime::ignore_sigpipe();

  // Every entry of the compiled-in registry is read and registered before
  // anything is shared; a registry that does not read ends the process.
  auto registry = vantory::core::load_service_registry(vantory::core::embedded_service_registry_document());
  if (!registry) {
    std::fprintf(stderr, "Expected pre-filled service registry.\n");
    return EXIT_FAILURE;
  }

  std::printf("Vantory: %zu services registered.\n", (*registry)->size());
  std::printf("The desktop windows are not part of this build yet.\n");
  return EXIT_SUCCESS;
}
