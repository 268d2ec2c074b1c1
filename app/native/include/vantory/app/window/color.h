// A colour as a page gives it, for its window's background.
#pragma once

#include "vantory/shell/shell.h"
#include "vantory/util/json/error.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/result.h"

namespace vantory::app::window {

// "#rgb", "#rrggbb" or "#rrggbbaa" (the "#" optional, white space around
// ignored, digits in either case), [r, g, b], [r, g, b, a], or
// {"red", "green", "blue", "alpha"?}; alpha is 255 when not given. Tried in
// that order.
struct Color {
  shell::Rgba rgba;
};

Result<Color, util::json::Error> from_json(const util::json::Value& v, util::json::Tag<Color>);

}  // namespace vantory::app::window
