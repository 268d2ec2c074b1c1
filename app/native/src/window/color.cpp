/*
 * Reads a Color from JSON in one of three forms: a hex string, an array of three or four
 * components, or an object with red, green, blue and an optional alpha. A string goes to the hex
 * reader, which reports its own errors. Any other value is tried as components, and if that fails
 * the one shared message is returned. Alpha is 255 wherever it is left out.
 */
#include "vantory/app/window/color.h"

#include <optional>
#include <string>
#include <tuple>

#include "vantory/util/json/mapping.h"
#include "vantory/util/text.h"

namespace vantory::app::window {

namespace {

using JsonError = util::json::Error;
using util::json::Value;

constexpr std::string_view no_form_matches = "data did not match any variant of untagged enum InnerColor";

std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

Result<Color, JsonError> from_hex(std::string_view text) {
  text = util::trim_unicode_white_space(text);
  if (text.starts_with('#')) text.remove_prefix(1);
  // Counted after trimming white space and one leading '#', so "#fff" has three digits.
  if (text.size() != 3 && text.size() != 6 && text.size() != 8) {
    return Err{JsonError::custom(
        "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, #ffffff, or #ffffffff")};
  }
  std::uint8_t digits[8] = {};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto digit = hex_digit(text[i]);
    if (!digit) return Err{JsonError::custom("invalid digit found in string")};
    digits[i] = *digit;
  }
  Color color;
  // Each of three digits stands for itself doubled, hence x*17: 'a' (10) gives 170, 'f' (15) gives
  // 255.
  if (text.size() == 3) {
    color.rgba = {static_cast<std::uint8_t>(digits[0] * 17), static_cast<std::uint8_t>(digits[1] * 17),
                  static_cast<std::uint8_t>(digits[2] * 17), 255};
    return color;
  }
  // Digits pair up high first: "ff8000" gives 255, 128, 0, with alpha 255 unless eight digits were
  // given.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(digits[2 * i] * 16 + digits[2 * i + 1]); };
  color.rgba = {byte(0), byte(1), byte(2), text.size() == 8 ? byte(3) : std::uint8_t{255}};
  return color;
}

struct ColorObject {
  std::uint8_t red = 0, green = 0, blue = 0;
  std::optional<std::uint8_t> alpha;
  static constexpr std::string_view json_name = "ColorObject";
  static constexpr auto json_fields() {
    using util::json::field;
    return std::tuple{field("red", &ColorObject::red), field("green", &ColorObject::green),
                      field("blue", &ColorObject::blue), field("alpha", &ColorObject::alpha)};
  }
};

std::optional<Color> from_components(const Value& v) {
  if (v.is_array()) {
    const auto& items = v.as_array();
    if (items.size() != 3 && items.size() != 4) return std::nullopt;
    // Alpha starts at 255, so a three-element array is opaque; one element that does not read as a
    // byte fails the whole form.
    std::uint8_t c[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto component = util::json::read<std::uint8_t>(items[i]);
      if (!component) return std::nullopt;
      c[i] = *component;
    }
    return Color{{c[0], c[1], c[2], c[3]}};
  }
  if (v.is_object()) {
    auto object = util::json::read<ColorObject>(v);
    // The object's own read error is dropped here; from_json reports only the shared message.
    if (!object) return std::nullopt;
    return Color{{object->red, object->green, object->blue, object->alpha.value_or(255)}};
  }
  return std::nullopt;
}

}  // namespace

Result<Color, JsonError> from_json(const Value& v, util::json::Tag<Color>) {
  if (v.is_string()) return from_hex(v.as_string());
  if (auto color = from_components(v)) return *color;
  return Err{JsonError::custom(std::string(no_form_matches))};
}

}  // namespace vantory::app::window
