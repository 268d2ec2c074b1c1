#pragma once

#include <string>
#include <variant>

#include "vantory/core/service_domain.h"

namespace vantory::core {

// What a source knows of the service of a slice: a service name, or a web
// domain. Compared and hashed as a whole (hints key hash maps).
class ServiceHint {
 public:
  static ServiceHint name(std::string n) { return ServiceHint(std::move(n)); }
  static ServiceHint domain(ServiceDomain d) { return ServiceHint(std::move(d)); }

  bool is_name() const noexcept { return value_.index() == 0; }
  bool is_domain() const noexcept { return value_.index() == 1; }
  const std::string& name() const { return std::get<0>(value_); }
  const ServiceDomain& domain() const { return std::get<1>(value_); }

  friend bool operator==(const ServiceHint&, const ServiceHint&) = default;

 private:
  explicit ServiceHint(std::string n) : value_(std::in_place_index<0>, std::move(n)) {}
  explicit ServiceHint(ServiceDomain d) : value_(std::in_place_index<1>, std::move(d)) {}
  std::variant<std::string, ServiceDomain> value_;
};

}  // namespace vantory::core

template <>
struct std::hash<vantory::core::ServiceHint> {
  std::size_t operator()(const vantory::core::ServiceHint& h) const noexcept {
    if (h.is_name()) return std::hash<std::string>{}(h.name()) * 2;
    return std::hash<vantory::core::ServiceDomain>{}(h.domain()) * 2 + 1;
  }
};
