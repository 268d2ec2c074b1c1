/*
 * Builds a table of services by id from JSON text and maps a name or domain hint to a registered
 * service when one matches. The constructor fills the id table, then derives name and domain
 * indices from it. Neither index changes afterwards, and a hint with no match comes back
 * unchanged.
 */
#include "vantory/core/util/service_registry.h"

#include "vantory/util/json/mapping.h"

namespace vantory::core {

struct ServiceRegistry::Indices {
  DomainMap<std::string> domains;
  std::unordered_map<std::string, std::string, detail::TransparentStringHash, std::equal_to<>> names;
};

// An empty index lets resolve_hint dereference indices_ without a null check.
ServiceRegistry::ServiceRegistry() : indices_(std::make_unique<const Indices>()) {}

ServiceRegistry::ServiceRegistry(std::vector<ServiceInformation> entries) {
  for (ServiceInformation& info : entries) {
    // The id is copied first because info is moved in the same call. A later entry with the same
    // id replaces the earlier one.
    std::string id = info.id;
    services_.insert_or_assign(std::move(id), std::move(info));
  }
  auto indices = std::make_unique<Indices>();
  for (const auto& [id, info] : services_) {
    // try_emplace keeps the first id that claims a name, so a later service with the same name
    // does not take it over.
    for (const std::string& name : info.platforms.names) indices->names.try_emplace(name, id);
    for (const std::string* name : get_values(info.name)) indices->names.try_emplace(*name, id);
    for (const ServiceDomain& domain : info.platforms.domains) indices->domains.insert(domain, id);
  }
  indices_ = std::move(indices);
}

ServiceRegistry::~ServiceRegistry() = default;

const ServiceInformation* ServiceRegistry::get_service(std::string_view id) const {
  const auto it = services_.find(id);
  return it == services_.end() ? nullptr : &it->second;
}

Service ServiceRegistry::resolve_hint(const ServiceHint& hint) const {
  if (hint.is_name()) {
    const auto it = indices_->names.find(hint.name());
    if (it != indices_->names.end()) return RegisteredService{it->second};
    return hint;
  }
  if (const std::string* id = indices_->domains.get(hint.domain().name)) return RegisteredService{*id};
  return hint;
}

util::Result<std::shared_ptr<const ServiceRegistry>, util::json::Error> load_service_registry(
    std::string_view document) {
  auto entries = TRY(util::json::read_text<std::vector<ServiceInformation>>(document));
  return std::shared_ptr<const ServiceRegistry>(std::make_shared<const ServiceRegistry>(std::move(entries)));
}

}  // namespace vantory::core
