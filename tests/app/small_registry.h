// A registry of two services for the tests of the discovery's conversion:
// one with plain texts and a domain with its subdomains, one with texts in
// a second language.
#pragma once

#include <memory>
#include <stdexcept>
#include <string_view>

#include "vantory/core/service_registry.h"

namespace vantory::testing {

inline constexpr std::string_view small_registry_document = R"~([
  {"id":"test/plain","name":"Plain","color":{"r":12,"g":34,"b":255},"account_deletion":"Write to support.",
   "platforms":{"domains":[{"name":"plain.example","include_subdomains":true}],"names":["Plain Service"]}},
  {"id":"test/localized","name":{"default":"Local","localized":{"de":"Lokal"}},"description":"A service.",
   "website":{"default":"https://local.example","localized":{"de":"https://local.example/de"}},
   "color":{"r":0,"g":0,"b":0},"account_deletion":{"default":"Ask.","localized":{"de":"Fragen."}},
   "platforms":{"domains":[{"name":"local.example"}],"names":[]}}
])~";

// Loaded once; a document that does not load is a broken test.
inline std::shared_ptr<const core::ServiceRegistry> small_registry() {
  static const auto loaded = core::load_service_registry(small_registry_document);
  if (!loaded) throw std::logic_error(loaded.error().to_string());
  return loaded.value();
}

}  // namespace vantory::testing
