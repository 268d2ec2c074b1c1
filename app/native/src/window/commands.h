// The page's background colour on its native window.
#pragma once

#include "vantory/app/commands/invocation.h"
#include "vantory/shell/shell.h"
#include "vantory/util/json/error.h"
#include "vantory/util/result.h"

namespace vantory::app::window {

// A colour as a page gives it: "#rgb", "#rrggbb" or "#rrggbbaa" (the "#"
// optional, white space around ignored), [r, g, b], [r, g, b, a], or
// {"red", "green", "blue", "alpha"?}; alpha is 255 when not given.
struct Color {
  shell::Rgba rgba;
};

Result<Color, util::json::Error> from_json(const util::json::Value& v, util::json::Tag<Color>);

namespace commands {

app::commands::CommandResult set_background_color(app::commands::Invocation& call);

}  // namespace commands

}  // namespace vantory::app::window
