/*
 * Turns a core service into the page's service view and writes it as JSON. A registered service is
 * looked up in the context's registry and written from its entry. A service known only by a hint
 * is written from the hint's text, with a colour computed from that text and null for the
 * description and the deletion text.
 */
#include "discovery/transformer/service.h"

#include <cstdint>
#include <variant>

#include "vantory/app/error.h"
#include "vantory/util/text.h"

namespace vantory::app::discovery::transformer {

namespace json = util::json;

std::string hint_color(std::string_view text) {
  std::uint32_t h = 0;
  // decode_utf8 advances pos past each character. For "ab": 97 × 31 + 98 = 3105, and 3105 mod 360
  // gives the hue 225.
  for (std::size_t pos = 0; pos < text.size();) h = h * 31u + static_cast<std::uint32_t>(util::decode_utf8(text, pos));
  return "hsl(" + std::to_string(h % 360u) + ", 60%, 50%)";
}

Service from_registry(const core::ServiceInformation& entry) { return {&entry, {}, false}; }

Service from_hint(const core::ServiceHint& hint) {
  // A domain hint keeps its include_subdomains flag, which later decides whether a web site is
  // written. A name hint never has one.
  if (hint.is_domain()) return {nullptr, hint.domain().name, hint.domain().include_subdomains};
  return {nullptr, hint.name(), false};
}

Service from_core(const Context& context, const core::Service& service) {
  if (const auto* registered = std::get_if<core::RegisteredService>(&service)) {
    const core::ServiceInformation* entry = context.service_registry->get_service(registered->id);
    if (entry == nullptr) throw BrokenInvariant("Expected known service id");
    return from_registry(*entry);
  }
  return from_hint(std::get<core::ServiceHint>(service));
}

json::WrittenText to_json_text(json::TextBuffer& out, const Service& service) {
  json::ObjectText object(out);
  if (const core::ServiceInformation* entry = service.entry) {
    TRY(core::LocalizedTextCodec::write_text(object.key("name"), entry->name));
    json::TextBuffer& color = object.key("color");
    // The colour is written as raw text with its own quotes. The parts between the quotes are
    // digits and punctuation, so nothing needs escaping.
    color.append("\"rgb(");
    json::write_unsigned(color, entry->color.r);
    color.append(", ");
    json::write_unsigned(color, entry->color.g);
    color.append(", ");
    json::write_unsigned(color, entry->color.b);
    color.append(")\"");
    // A bare host is written back with its trailing "/".
    TRY(core::OptionalLocalizedUrlCodec::write_text(object.key("website"), entry->website));
    TRY(core::OptionalLocalizedTextCodec::write_text(object.key("description"), entry->description));
    TRY(core::LocalizedTextCodec::write_text(object.key("account_deletion"), entry->account_deletion));
  } else {
    TRY(object.member("name", service.hint));
    TRY(object.member("color", hint_color(service.hint)));
    if (service.hint_is_site) {
      json::write_string_literal(object.key("website"), "https://" + std::string(service.hint));
    } else {
      // The JSON null is written as raw text, because the member has no value to encode.
      object.key("website").append("null");
    }
    object.key("description").append("null");
    object.key("account_deletion").append("null");
  }
  object.close();
  return ok;
}

}  // namespace vantory::app::discovery::transformer
