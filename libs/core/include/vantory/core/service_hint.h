#pragma once

#include <memory>
#include <string>
#include <variant>

#include "vantory/core/service_domain.h"

namespace vantory::core {

// What a source knows of the service of a slice: a service name, or a web
// domain. Compared and hashed as a whole (hints key hash maps).
//
// A hint never changes once made, so its copies share one record: a source
// that sees one domain a million times makes its hint once, and every slice
// holds a pointer's worth of it.
class ServiceHint {
 public:
  static ServiceHint name(std::string n) { return ServiceHint(std::in_place_index<0>, std::move(n)); }
  static ServiceHint domain(ServiceDomain d) { return ServiceHint(std::in_place_index<1>, std::move(d)); }

  bool is_name() const noexcept { return value_->index() == 0; }
  bool is_domain() const noexcept { return value_->index() == 1; }
  const std::string& name() const { return std::get<0>(*value_); }
  const ServiceDomain& domain() const { return std::get<1>(*value_); }

  // The record that this hint's copies share: a cheap key for caches. Equal
  // hints made apart have different records.
  const void* record() const noexcept { return value_.get(); }

  friend bool operator==(const ServiceHint& a, const ServiceHint& b) {
    return a.value_ == b.value_ || *a.value_ == *b.value_;
  }

 private:
  template <std::size_t I, class V>
  ServiceHint(std::in_place_index_t<I> kind, V&& v)
      : value_(std::make_shared<const std::variant<std::string, ServiceDomain>>(kind, std::forward<V>(v))) {}
  // Never empty: a moved-from hint may only be assigned to or destroyed.
  std::shared_ptr<const std::variant<std::string, ServiceDomain>> value_;
};

}  // namespace vantory::core

template <>
struct std::hash<vantory::core::ServiceHint> {
  std::size_t operator()(const vantory::core::ServiceHint& h) const noexcept {
    if (h.is_name()) return std::hash<std::string>{}(h.name()) * 2;
    return std::hash<vantory::core::ServiceDomain>{}(h.domain()) * 2 + 1;
  }
};
