// JSON documents and the records read from them: whatever reads must write,
// and what is written must read back equal and write the same bytes again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/check.h"
#include "vantory/browser_history/profile.h"
#include "vantory/core/data_source.h"
#include "vantory/core/filter_rule.h"
#include "vantory/core/service.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/json/parse.h"
#include "vantory/util/json/value.h"

namespace {

namespace json = vantory::util::json;

void document_round_trip(std::string_view text, json::ParseOptions options) {
  const auto parsed = json::parse(text, options);
  if (!parsed) return;
  const std::string written = parsed->dump();
  const auto again = json::parse(written, options);
  FUZZ_CHECK(again);
  FUZZ_CHECK(*again == *parsed);
  FUZZ_CHECK(again->dump() == written);
}

// A record type with ==: read, write, read back equal, write the same text.
template <class T>
void record_round_trip(std::string_view text) {
  const auto read = json::read_text<T>(text);
  // The same document as a parsed value must read without trouble as well.
  if (const auto value = json::parse(text)) (void)json::read<T>(*value);
  if (!read) return;
  const auto written = json::to_text(*read);
  FUZZ_CHECK(written);
  const auto back = json::read_text<T>(*written);
  FUZZ_CHECK(back);
  FUZZ_CHECK(*back == *read);
  FUZZ_CHECK(json::to_text(*back).value() == *written);
}

// A record type without ==: the written texts must agree.
template <class T>
void record_text_round_trip(std::string_view text) {
  const auto read = json::read_text<T>(text);
  if (!read) return;
  const auto written = json::to_text(*read);
  FUZZ_CHECK(written);
  const auto back = json::read_text<T>(*written);
  FUZZ_CHECK(back);
  FUZZ_CHECK(json::to_text(*back).value() == *written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Any bytes as a string: counted ahead as they are written.
  std::string literal;
  json::write_string_literal(literal, text);
  FUZZ_CHECK(json::string_literal_bytes(text) == literal.size());
  document_round_trip(text, {});
  document_round_trip(text, {.duplicate_keys = json::DuplicateKeys::last_wins});
  // What the commands and settings files read.
  record_round_trip<std::vector<vantory::core::BootstrappedDataSource>>(text);
  record_round_trip<std::vector<vantory::core::FilterRule>>(text);
  record_round_trip<vantory::browser_history::Profile>(text);
  // The service registry's entries.
  record_text_round_trip<std::vector<vantory::core::ServiceInformation>>(text);
  return 0;
}
