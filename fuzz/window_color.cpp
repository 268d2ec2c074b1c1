// A page's colour value for its window's background.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vantory/app/window/color.h"
#include "vantory/util/json/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Duplicate keys resolve to their last value, and only parsed JSON reaches the Color reader,
  // whose result is dropped because only crashes count here.
  const auto value = vantory::util::json::parse(text, {vantory::util::json::DuplicateKeys::last_wins});
  if (!value) return 0;
  (void)vantory::util::json::read<vantory::app::window::Color>(*value);
  return 0;
}
