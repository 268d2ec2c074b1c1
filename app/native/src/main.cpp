// Start-up of the application.
#include <cstdio>
#include <cstdlib>

#include "vantory/core/service_registry.h"
#include "vantory/runtime/signals.h"
#include "vantory/util/log.h"

int main() {
  // A write to a closed socket must fail, not end the process.
  if (const std::error_code failed = vantory::runtime::ignore_sigpipe()) {
    vantory::util::log::error("SIGPIPE could not be ignored: " + failed.message());
    return EXIT_FAILURE;
  }

  // Every entry of the compiled-in registry is read and registered before
  // anything is shared; a registry that does not read ends the process.
  auto registry = vantory::core::load_service_registry(vantory::core::embedded_service_registry_document());
  if (!registry) {
    // The reader's message names the line and column; the document is ours,
    // so it holds nothing of the user's.
    vantory::util::log::error("the embedded service registry did not read: " + registry.error().to_string());
    std::fprintf(stderr, "Expected pre-filled service registry.\n");
    return EXIT_FAILURE;
  }

  std::printf("Vantory: %zu services registered.\n", (*registry)->size());
  std::printf("The desktop windows are not part of this build yet.\n");
  return EXIT_SUCCESS;
}
