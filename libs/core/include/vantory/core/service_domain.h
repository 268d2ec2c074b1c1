#pragma once

#include <functional>
#include <string>

#include "vantory/util/json/mapping.h"

namespace vantory::core {

// A web domain of a service, or the domain a source saw.
struct ServiceDomain {
  std::string name;  // as read: no case folding, no trimming of dots
  bool include_subdomains = false;

  static constexpr std::string_view json_name = "ServiceDomain";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("name", &ServiceDomain::name),
                      json::field_or_default("include_subdomains", &ServiceDomain::include_subdomains)};
  }
  friend bool operator==(const ServiceDomain&, const ServiceDomain&) = default;
};

}  // namespace vantory::core

template <>
struct std::hash<vantory::core::ServiceDomain> {
  std::size_t operator()(const vantory::core::ServiceDomain& d) const noexcept {
    return std::hash<std::string>{}(d.name) * 31 + (d.include_subdomains ? 1 : 0);
  }
};
