// The two settings files as they are read at start-up and per request: any
// bytes a file may hold. What reads must write and read back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vantory/app/filter_rules/persistence.h"
#include "vantory/app/preferences/persistence.h"
#include "vantory/util/json/parse.h"
#include "vantory/util/text.h"

namespace {

template <class Deserializable, class Serializable>
void round_trip(const vantory::util::json::Value& document) {
  auto read = Deserializable::read(document);
  if (!read) return;
  auto written = Serializable{read->data}.to_json();
  if (!written) return;
  auto again = vantory::util::json::parse(written->dump());
  if (!again) std::abort();
  auto reread = Deserializable::read(*again);
  if (!reread || !(reread->data == read->data)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!vantory::util::is_valid_utf8(text)) return 0;  // refused before parsing
  const auto document = vantory::util::json::parse(text);
  if (!document) return 0;
  namespace pf = vantory::app::preferences::persistence::file;
  namespace ff = vantory::app::filter_rules::persistence::file;
  round_trip<pf::PreferencesFileDeserializable, pf::PreferencesFileSerializable>(*document);
  round_trip<ff::FilterRulesFileDeserializable, ff::FilterRulesFileSerializable>(*document);
  return 0;
}
