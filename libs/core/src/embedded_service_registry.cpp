// The registry document, linked into the program as read-only data.
#include "vantory/core/service_registry.h"

#ifndef VANTORY_SERVICE_REGISTRY_PATH
#error "VANTORY_SERVICE_REGISTRY_PATH must name the registry document"
#endif

// The bytes of the file VANTORY_SERVICE_REGISTRY_PATH names go into read-only data between two
// hidden symbols. One zero byte follows the end symbol, so the document's text is terminated but
// the terminator is not counted in its length.
asm(".section .rodata\n"
    ".global vantory_service_registry_begin\n"
    ".hidden vantory_service_registry_begin\n"
    ".global vantory_service_registry_end\n"
    ".hidden vantory_service_registry_end\n"
    "vantory_service_registry_begin:\n"
    ".incbin \"" VANTORY_SERVICE_REGISTRY_PATH
    "\"\n"
    "vantory_service_registry_end:\n"
    ".byte 0\n"
    ".previous\n");

extern "C" const char vantory_service_registry_begin[];
extern "C" const char vantory_service_registry_end[];

namespace vantory::core {

std::string_view embedded_service_registry_document() {
  // The length is the distance between the two symbols, which leaves the trailing zero byte
  // outside the view.
  return std::string_view(vantory_service_registry_begin,
                          static_cast<std::size_t>(vantory_service_registry_end - vantory_service_registry_begin));
}

}  // namespace vantory::core
