// Registry documents: the one-pass reader of the shipped document either
// gives up or gives exactly the entries that the strict reader gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "registry_reader.h"
#include "support/check.h"
#include "vantory/core/service.h"
#include "vantory/util/json/mapping.h"

namespace json = vantory::util::json;
using vantory::core::ServiceInformation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto quick = vantory::core::read_registry_in_one_pass(text);
  if (!quick) return 0;
  const auto strict = json::read_text<std::vector<ServiceInformation>>(text);
  FUZZ_CHECK(strict);
  const auto quick_text = json::to_text(*quick);
  const auto strict_text = json::to_text(*strict);
  FUZZ_CHECK(quick_text.has_value() == strict_text.has_value());
  if (quick_text) FUZZ_CHECK(*quick_text == *strict_text);
  return 0;
}
