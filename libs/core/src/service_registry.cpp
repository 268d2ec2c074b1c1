#include "vantory/core/service_registry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "domain_map.h"
#include "registry_reader.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core {

struct ServiceRegistry::Contents {
  template <class V>
  using ByText = std::unordered_map<std::string_view, V, detail::TransparentStringHash, std::equal_to<>>;
  using Position = std::uint32_t;

  // The entries as given; a later one with an id seen before replaces the
  // earlier in `by_id`. The keys below are views into these entries, which
  // never move once the indices are built.
  std::vector<ServiceInformation> entries;
  ByText<Position> by_id;
  DomainMap<Position> domains;  // domain -> entry
  ByText<Position> names;       // exact name -> entry
};

ServiceRegistry::ServiceRegistry() : contents_(std::make_unique<const Contents>()) {}

ServiceRegistry::ServiceRegistry(std::vector<ServiceInformation> entries) {
  auto contents = std::make_unique<Contents>();
  contents->entries = std::move(entries);
  const auto& all = contents->entries;
  // Not reserved: the map grows as it always has, so it keeps the order in
  // which it meets the entries below.
  for (std::size_t i = 0; i < all.size(); ++i) {
    contents->by_id.insert_or_assign(std::string_view(all[i].id), static_cast<Contents::Position>(i));
  }
  std::size_t domains = 0;
  for (const ServiceInformation& info : all) domains += info.platforms.domains.size();
  // Most domains have two labels, and most first labels are shared.
  contents->domains.reserve(domains + domains / 4);
  // The indices meet the entries in the order of the id map, as they always
  // have: where two entries share a name or a domain, the same one wins.
  for (const auto& [id, at] : contents->by_id) {
    const ServiceInformation& info = all[at];
    for (const std::string& name : info.platforms.names) contents->names.try_emplace(name, at);
    for (const std::string* name : get_values(info.name)) contents->names.try_emplace(*name, at);
    for (const ServiceDomain& domain : info.platforms.domains) contents->domains.insert(domain, at);
  }
  contents_ = std::move(contents);
}

ServiceRegistry::~ServiceRegistry() = default;

std::size_t ServiceRegistry::size() const { return contents_->by_id.size(); }

const ServiceInformation* ServiceRegistry::get_service(std::string_view id) const {
  const auto it = contents_->by_id.find(id);
  return it == contents_->by_id.end() ? nullptr : &contents_->entries[it->second];
}

const ServiceInformation* ServiceRegistry::resolve_entry(const ServiceHint& hint) const {
  if (hint.is_name()) {
    const auto it = contents_->names.find(std::string_view(hint.name()));
    return it == contents_->names.end() ? nullptr : &contents_->entries[it->second];
  }
  const Contents::Position* at = contents_->domains.get(hint.domain().name);
  return at ? &contents_->entries[*at] : nullptr;
}

Service ServiceRegistry::resolve_hint(const ServiceHint& hint) const {
  if (const ServiceInformation* entry = resolve_entry(hint)) return RegisteredService{entry->id};
  return hint;
}

util::Result<std::shared_ptr<const ServiceRegistry>, util::json::Error> load_service_registry(
    std::string_view document) {
  // The shipped document reads in one pass; the strict reader has the last
  // word on anything else, and tells what is wrong with it.
  auto entries = read_registry_in_one_pass(document);
  if (!entries) entries = TRY(util::json::read_text<std::vector<ServiceInformation>>(document));
  return std::shared_ptr<const ServiceRegistry>(std::make_shared<const ServiceRegistry>(std::move(*entries)));
}

}  // namespace vantory::core
