#include "vantory/core/service_registry.h"

#include <string>
#include <unordered_map>

#include "domain_map.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core {

struct ServiceRegistry::Contents {
  template <class V>
  using ByText = std::unordered_map<std::string, V, detail::TransparentStringHash, std::equal_to<>>;

  ByText<ServiceInformation> services;
  DomainMap<std::string> domains;  // domain -> id
  ByText<std::string> names;       // exact name -> id
};

ServiceRegistry::ServiceRegistry() : contents_(std::make_unique<const Contents>()) {}

ServiceRegistry::ServiceRegistry(std::vector<ServiceInformation> entries) {
  auto contents = std::make_unique<Contents>();
  for (ServiceInformation& info : entries) {
    std::string id = info.id;
    contents->services.insert_or_assign(std::move(id), std::move(info));
  }
  for (const auto& [id, info] : contents->services) {
    for (const std::string& name : info.platforms.names) contents->names.try_emplace(name, id);
    for (const std::string* name : get_values(info.name)) contents->names.try_emplace(*name, id);
    for (const ServiceDomain& domain : info.platforms.domains) contents->domains.insert(domain, id);
  }
  contents_ = std::move(contents);
}

ServiceRegistry::~ServiceRegistry() = default;

std::size_t ServiceRegistry::size() const { return contents_->services.size(); }

const ServiceInformation* ServiceRegistry::get_service(std::string_view id) const {
  const auto it = contents_->services.find(id);
  return it == contents_->services.end() ? nullptr : &it->second;
}

Service ServiceRegistry::resolve_hint(const ServiceHint& hint) const {
  if (hint.is_name()) {
    const auto it = contents_->names.find(hint.name());
    if (it != contents_->names.end()) return RegisteredService{it->second};
    return hint;
  }
  if (const std::string* id = contents_->domains.get(hint.domain().name)) return RegisteredService{*id};
  return hint;
}

util::Result<std::shared_ptr<const ServiceRegistry>, util::json::Error> load_service_registry(
    std::string_view document) {
  auto entries = TRY(util::json::read_text<std::vector<ServiceInformation>>(document));
  return std::shared_ptr<const ServiceRegistry>(std::make_shared<const ServiceRegistry>(std::move(entries)));
}

}  // namespace vantory::core
