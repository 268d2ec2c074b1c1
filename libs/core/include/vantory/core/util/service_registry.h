// The catalogue of known online services: entries by id, and the lookup of a
// service hint by exact name or through the domain trie.
#pragma once

#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vantory/core/model/service.h"
#include "vantory/core/util/domain_map.h"
#include "vantory/util/json/error.h"
#include "vantory/util/result.h"

namespace vantory::core {

class ServiceRegistry {
 public:
  // Built on the first resolution from all entries, never edited in place.
  struct Indices {
    DomainMap<std::string> domains;
    std::unordered_map<std::string, std::string, detail::TransparentStringHash, std::equal_to<>>
        names;
  };

  ServiceRegistry() = default;
  ServiceRegistry(const ServiceRegistry&) = delete;
  ServiceRegistry& operator=(const ServiceRegistry&) = delete;

  // Stores the entry under its id (replacing one with the same id) and drops
  // the indices. Registration happens before the registry is shared.
  void register_service(ServiceInformation info);

  // The entry stored under exactly this id.
  const ServiceInformation* get_service(std::string_view id) const;

  // The registered service a hint stands for, or the hint itself. Safe from
  // any number of threads at once; the first call builds the indices.
  Service resolve_hint(const ServiceHint& hint) const;

  std::size_t size() const { return services_.size(); }

 private:
  void build_indices_if_needed() const;
  std::optional<std::string> resolve_hint_to_id(const ServiceHint& hint) const;

  std::unordered_map<std::string, ServiceInformation, detail::TransparentStringHash, std::equal_to<>>
      services_;
  mutable std::shared_mutex index_lock_;
  mutable std::unique_ptr<const Indices> indices_;
};

// Reads a registry document (a JSON array of entries, nothing after it but
// white space) and registers every entry in order.
util::Result<std::shared_ptr<ServiceRegistry>, util::json::Error> load_service_registry(
    std::string_view document);

// The registry document compiled into the program.
std::string_view embedded_service_registry_document();

}  // namespace vantory::core
