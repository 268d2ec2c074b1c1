/*
 * Writes a slice's origin as JSON, either as a value or straight into a text buffer, and hashes
 * it. The "type" key is the source kind's name, taken from the kind's position in the variant.
 */
#include "vantory/core/account_slice.h"

#include "hash_mix.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core {

namespace json = util::json;

json::Written to_json(const AccountSliceMeta& m) {
  // A record that fails to write makes TRY return its error.
  return json::write_tagged("type", data_source::kind_names<data_source::SourceAdapter>[m.index()], "meta",
                            TRY(std::visit([](const auto& meta) { return json::write(meta); }, m.record())));
}

json::WrittenText to_json_text(json::TextBuffer& out, const AccountSliceMeta& m) {
  json::ObjectText object(out);
  TRY(object.member("type", data_source::kind_names<data_source::SourceAdapter>[m.index()]));
  // On failure the object is never closed and its error is returned.
  TRY(std::visit([&](const auto& meta) { return json::write_text(object.key("meta"), meta); }, m.record()));
  object.close();
  return ok;
}

json::Written write_slice_meta(const AccountSliceMeta& m) { return to_json(m); }

std::size_t hash_slice_meta(const AccountSliceMeta& m) noexcept {
  // Seeding with the kind's position makes equal records of different kinds start from different
  // seeds.
  std::size_t seed = m.index();
  std::visit([&]<class Meta>(const Meta& meta) { hash_mix(seed, std::hash<Meta>{}(meta)); }, m.record());
  return seed;
}

}  // namespace vantory::core
