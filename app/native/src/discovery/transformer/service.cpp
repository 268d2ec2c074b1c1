#include "discovery/transformer/service.h"

#include <cstdint>
#include <variant>

#include "vantory/app/error.h"
#include "vantory/util/text.h"

namespace vantory::app::discovery::transformer {

namespace {

std::string rgb(const core::ServiceColor& c) {
  return "rgb(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// A bare host is written back with its trailing "/".
Text website_text(const core::ServiceLocalization<url::Url>& website) {
  return std::visit(
      []<class V>(const V& w) -> Text {
        if constexpr (std::is_same_v<V, url::Url>) {
          return w.href();
        } else {
          core::Localized<std::string> out{w.default_value.href(), {}};
          for (const auto& [language, address] : w.localized) out.localized.emplace(language, address.href());
          return out;
        }
      },
      website);
}

}  // namespace

std::string hint_color(std::string_view text) {
  std::uint32_t h = 0;
  for (std::size_t pos = 0; pos < text.size();) h = h * 31u + static_cast<std::uint32_t>(util::decode_utf8(text, pos));
  return "hsl(" + std::to_string(h % 360u) + ", 60%, 50%)";
}

Service from_registry(const core::ServiceInformation& entry) {
  Service out{entry.name, rgb(entry.color), std::nullopt, entry.description, entry.account_deletion};
  if (entry.website) out.website = website_text(*entry.website);
  return out;
}

Service from_hint(const core::ServiceHint& hint) {
  const std::string& text = hint.is_domain() ? hint.domain().name : hint.name();
  Service out{text, hint_color(text), std::nullopt, std::nullopt, std::nullopt};
  if (hint.is_domain() && hint.domain().include_subdomains) out.website = "https://" + text;
  return out;
}

Service from_core(const Context& context, const core::Service& service) {
  if (const auto* registered = std::get_if<core::RegisteredService>(&service)) {
    const core::ServiceInformation* entry = context.service_registry->get_service(registered->id);
    if (entry == nullptr) throw BrokenInvariant("Expected known service id");
    return from_registry(*entry);
  }
  return from_hint(std::get<core::ServiceHint>(service));
}

util::json::Value to_json(const Service& service) {
  util::json::Value out = util::json::Value::object();
  out.add("name", core::LocalizedTextCodec::write(service.name));
  out.add("color", util::json::Value(service.color));
  out.add("website", core::OptionalLocalizedTextCodec::write(service.website));
  out.add("description", core::OptionalLocalizedTextCodec::write(service.description));
  out.add("account_deletion", core::OptionalLocalizedTextCodec::write(service.account_deletion));
  return out;
}

}  // namespace vantory::app::discovery::transformer
