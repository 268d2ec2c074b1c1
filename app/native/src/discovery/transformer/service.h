// A service as the results page shows it: name, colour, web site,
// description and account-deletion text.
#pragma once

#include <string>
#include <string_view>

#include "discovery/transformer/context.h"
#include "vantory/core/service.h"
#include "vantory/util/json/write_text.h"

namespace vantory::app::discovery::transformer {

// JSON {"name", "color", "website", "description", "account_deletion"}. A
// registered service is its registry entry, coloured "rgb(…)"; a service
// known only by its hint is named after the hint, coloured "hsl(…)", with
// no description or deletion text, and its web site is the hint's domain
// when that takes in its subdomains. Borrows the entry or the hint's text.
struct Service {
  const core::ServiceInformation* entry = nullptr;  // a registered service
  std::string_view hint;                            // else the hint's text
  bool hint_is_site = false;
};

// A registered id the registry does not know is a broken invariant.
Service from_core(const Context& context, const core::Service& service);
Service from_registry(const core::ServiceInformation& entry);
Service from_hint(const core::ServiceHint& hint);

// The colour of a service known only by a hint: a hue from the hint's text
// (h = h × 31 + code point, wrapping at 2^32, modulo 360), so one name
// always gets the same colour.
std::string hint_color(std::string_view text);

util::json::WrittenText to_json_text(util::json::TextBuffer& out, const Service& service);

}  // namespace vantory::app::discovery::transformer
