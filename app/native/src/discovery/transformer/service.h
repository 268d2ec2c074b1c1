// A service as the results page shows it: name, colour, web site,
// description and account-deletion text.
#pragma once

#include <optional>
#include <string>

#include "discovery/transformer/context.h"
#include "vantory/core/service.h"
#include "vantory/util/json/mapping.h"

namespace vantory::app::discovery::transformer {

using Text = core::ServiceLocalization<std::string>;

// JSON {"name", "color", "website", "description", "account_deletion"}.
struct Service {
  Text name;
  std::string color;  // "rgb(…)" for a registered service, "hsl(…)" for a hint
  std::optional<Text> website;
  std::optional<Text> description;
  std::optional<Text> account_deletion;
};

// A registered id the registry does not know is a broken invariant.
Service from_core(const Context& context, const core::Service& service);
Service from_registry(const core::ServiceInformation& entry);
Service from_hint(const core::ServiceHint& hint);

// The colour of a service known only by a hint: a hue from the hint's text
// (h = h × 31 + code point, wrapping at 2^32, modulo 360), so one name
// always gets the same colour.
std::string hint_color(std::string_view text);

util::json::Value to_json(const Service& service);

}  // namespace vantory::app::discovery::transformer
