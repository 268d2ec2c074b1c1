// The entries of the service registry, and the service a slice or an account
// belongs to.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vantory/core/service_domain.h"
#include "vantory/core/service_hint.h"
#include "vantory/url/url.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/json/write_text.h"

namespace vantory::core {

struct ServiceColor {
  std::uint8_t r = 0, g = 0, b = 0;
  static constexpr std::string_view json_name = "ServiceColor";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("r", &ServiceColor::r), json::field("g", &ServiceColor::g),
                      json::field("b", &ServiceColor::b)};
  }
  friend bool operator==(const ServiceColor&, const ServiceColor&) = default;
};

struct ServicePlatforms {
  std::vector<ServiceDomain> domains;
  std::vector<std::string> names;  // extra lookup names
  static constexpr std::string_view json_name = "ServicePlatforms";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("domains", &ServicePlatforms::domains),
                      json::field("names", &ServicePlatforms::names)};
  }
};

// A default value with translations by language tag ("de"). Held in the
// tags' byte order, so an entry is always written the same way and reads
// back and writes to the same bytes.
template <class T>
struct Localized {
  T default_value;
  std::map<std::string, T> localized;
};

// A text (or web address) given either as one plain value or localized.
template <class T>
using ServiceLocalization = std::variant<T, Localized<T>>;

// Every text of a localized value: the plain value, or the default followed
// by the translations (in language-tag order).
std::vector<const std::string*> get_values(const ServiceLocalization<std::string>& l);

// JSON forms of localized values, for the record table below.
struct LocalizedTextCodec {
  static util::Result<ServiceLocalization<std::string>, util::json::Error> read(const util::json::Value& v);
  static util::json::Value write(const ServiceLocalization<std::string>& l);
  static util::json::WrittenText write_text(util::json::TextBuffer& out, const ServiceLocalization<std::string>& l);
};
struct OptionalLocalizedTextCodec {
  static util::Result<std::optional<ServiceLocalization<std::string>>, util::json::Error> read(
      const util::json::Value& v);
  static util::json::Value write(const std::optional<ServiceLocalization<std::string>>& l);
  static util::json::WrittenText write_text(util::json::TextBuffer& out,
                                            const std::optional<ServiceLocalization<std::string>>& l);
};
struct OptionalLocalizedUrlCodec {
  static util::Result<std::optional<ServiceLocalization<url::Url>>, util::json::Error> read(const util::json::Value& v);
  static util::json::Value write(const std::optional<ServiceLocalization<url::Url>>& l);
  static util::json::WrittenText write_text(util::json::TextBuffer& out,
                                            const std::optional<ServiceLocalization<url::Url>>& l);
};

// One entry of the service registry.
struct ServiceInformation {
  std::string id;  // unique, opaque
  ServiceLocalization<std::string> name;
  std::optional<ServiceLocalization<std::string>> description;
  std::optional<ServiceLocalization<url::Url>> website;
  ServiceColor color;
  ServiceLocalization<std::string> account_deletion;  // Markdown
  ServicePlatforms platforms;

  static constexpr std::string_view json_name = "ServiceInformation";
  static constexpr auto json_fields() {
    namespace json = util::json;
    using S = ServiceInformation;
    return std::tuple{json::field("id", &S::id),
                      json::field("name", &S::name, LocalizedTextCodec{}),
                      json::field("description", &S::description, OptionalLocalizedTextCodec{}),
                      json::field("website", &S::website, OptionalLocalizedUrlCodec{}),
                      json::field("color", &S::color),
                      json::field("account_deletion", &S::account_deletion, LocalizedTextCodec{}),
                      json::field("platforms", &S::platforms)};
  }
};

// A service registered under its id.
struct RegisteredService {
  std::string id;
  friend bool operator==(const RegisteredService&, const RegisteredService&) = default;
};

// The service of a slice or an account: a registered id, or the hint that did
// not resolve. Compared and hashed as a whole.
using Service = std::variant<RegisteredService, ServiceHint>;

}  // namespace vantory::core

template <>
struct std::hash<vantory::core::RegisteredService> {
  std::size_t operator()(const vantory::core::RegisteredService& s) const noexcept {
    return std::hash<std::string>{}(s.id);
  }
};
