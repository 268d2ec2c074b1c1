// The catalogue of known online services: entries by id, and the lookup of a
// service hint by exact name or through the domain trie.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "vantory/core/service.h"
#include "vantory/util/json/error.h"
#include "vantory/util/result.h"

namespace vantory::core {

// Immutable once built: the lookup indices are made by the constructor, so
// any number of threads may look up at once without a lock, and no lookup
// ever meets half-built indices.
class ServiceRegistry {
 public:
  // No services: every hint stays unresolved.
  ServiceRegistry();
  // Every entry in order; a later entry with an id already seen replaces the
  // earlier one.
  explicit ServiceRegistry(std::vector<ServiceInformation> entries);
  ~ServiceRegistry();
  ServiceRegistry(const ServiceRegistry&) = delete;
  ServiceRegistry& operator=(const ServiceRegistry&) = delete;

  // The entry stored under exactly this id.
  const ServiceInformation* get_service(std::string_view id) const;

  // The registered service a hint stands for, or the hint itself: a name
  // through the exact names (an entry's extra lookup names, then its own
  // names), a domain through the domain trie.
  Service resolve_hint(const ServiceHint& hint) const;
  // The entry resolve_hint answers with, or null when the hint stays
  // unresolved; one entry per id, so its address stands for the service.
  const ServiceInformation* resolve_entry(const ServiceHint& hint) const;

  std::size_t size() const;

 private:
  // The entries by id and the lookup indices (service_registry.cpp).
  struct Contents;
  std::unique_ptr<const Contents> contents_;
};

// Reads a registry document (a JSON array of entries, nothing after it but
// white space) and builds the registry from its entries in order.
util::Result<std::shared_ptr<const ServiceRegistry>, util::json::Error> load_service_registry(
    std::string_view document);

// The registry document compiled into the program.
std::string_view embedded_service_registry_document();

}  // namespace vantory::core
