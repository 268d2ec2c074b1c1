#include "vantory/core/util/service_registry.h"

#include <mutex>

#include "vantory/util/json/mapping.h"

namespace vantory::core {

void ServiceRegistry::register_service(ServiceInformation info) {
  std::string id = info.id;
  services_.insert_or_assign(std::move(id), std::move(info));
  std::unique_lock lock(index_lock_);
  indices_.reset();
}

const ServiceInformation* ServiceRegistry::get_service(std::string_view id) const {
  const auto it = services_.find(id);
  return it == services_.end() ? nullptr : &it->second;
}

void ServiceRegistry::build_indices_if_needed() const {
  {
    std::shared_lock read(index_lock_);
    if (indices_) return;
  }
  std::unique_lock write(index_lock_);
  if (indices_) return;  // another thread built them meanwhile

  auto indices = std::make_unique<Indices>();
  for (const auto& [id, info] : services_) {
    for (const std::string& name : info.platforms.names) indices->names.try_emplace(name, id);
    for (const std::string* name : get_values(info.name)) indices->names.try_emplace(*name, id);
    for (const ServiceDomain& domain : info.platforms.domains) indices->domains.insert(domain, id);
  }
  indices_ = std::move(indices);
}

std::optional<std::string> ServiceRegistry::resolve_hint_to_id(const ServiceHint& hint) const {
  std::shared_lock read(index_lock_);
  if (!indices_) return std::nullopt;  // a registration raced the lookup
  if (hint.is_name()) {
    const auto it = indices_->names.find(hint.name());
    if (it != indices_->names.end()) return it->second;
    return std::nullopt;
  }
  if (const std::string* id = indices_->domains.get(hint.domain().name)) return *id;
  return std::nullopt;
}

Service ServiceRegistry::resolve_hint(const ServiceHint& hint) const {
  build_indices_if_needed();
  if (auto id = resolve_hint_to_id(hint)) return RegisteredService{std::move(*id)};
  return hint;
}

util::Result<std::shared_ptr<ServiceRegistry>, util::json::Error> load_service_registry(
    std::string_view document) {
  auto entries = TRY(util::json::read_text<std::vector<ServiceInformation>>(document));
  auto registry = std::make_shared<ServiceRegistry>();
  for (ServiceInformation& entry : entries) registry->register_service(std::move(entry));
  return registry;
}

}  // namespace vantory::core
