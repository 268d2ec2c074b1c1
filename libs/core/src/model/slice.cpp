/*
 * Writes the origin metadata of account slices as JSON and hashes it by its content. A meta is a
 * variant of three kinds. to_json tags the written object with the kind's name, picked from
 * meta_kinds by the variant's index. hash_slice_meta seeds with that index and then mixes in each
 * field of the active kind, so metas of different kinds stay apart even when their fields hash
 * alike. The browser-history and password-manager writers give each kind's own output.
 */
#include "vantory/core/model/account/slice.h"

#include "vantory/util/json/mapping.h"

namespace vantory::core {

namespace json = util::json;

namespace data_source::browser_history {

json::Value to_json(const Meta& m) {
  json::Value out = json::Value::object();
  // A missing profile name is written as JSON null, so the key is always present.
  out.add("profile_name", m.profile_name ? json::Value(*m.profile_name) : json::Value());
  out.add("browser", ::vantory::browser_history::write_browser_object(m.browser));
  out.add("url", json::Value(m.url.href()));
  return out;
}

}  // namespace data_source::browser_history

namespace data_source::password_manager {

json::Written to_json(const ExportMeta& m) {
  return json::write_tagged("type", pm::name_of(m.format), "details", TRY(json::write_path(m.path)));
}

}  // namespace data_source::password_manager

namespace {
// Indexed by the variant's index, so its order must follow the alternatives of AccountSliceMeta.
constexpr std::array<std::string_view, 3> meta_kinds{"email_inbox", "password_manager",
                                                     "browser_history"};

template <class T>
std::size_t hash_of(const T& v) {
  return std::hash<T>{}(v);
}

// This is the same fold as hash_mix, and the order of calls matters: mixing a and then b gives a
// different seed than b and then a.
void mix(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2); }
}  // namespace

json::Written to_json(const AccountSliceMeta& m) {
  return json::write_tagged("type", meta_kinds[m.index()], "meta",
                            TRY(std::visit([](const auto& meta) { return json::write(meta); }, m)));
}

json::Written write_slice_meta(const AccountSliceMeta& m) { return to_json(m); }

std::size_t hash_slice_meta(const AccountSliceMeta& m) noexcept {
  std::size_t seed = m.index();
  std::visit(
      [&](const auto& meta) {
        using M = std::remove_cvref_t<decltype(meta)>;
        if constexpr (std::is_same_v<M, data_source::email_inbox::Meta>) {
          mix(seed, hash_of(meta.host));
          mix(seed, hash_of(meta.username));
          mix(seed, hash_of(meta.mailbox));
          mix(seed, meta.subject ? hash_of(*meta.subject) : 0);
          mix(seed, meta.used_llm);
        } else if constexpr (std::is_same_v<M, data_source::password_manager::Meta>) {
          mix(seed, hash_of(meta.export_meta));
          mix(seed, hash_of(meta.service));
          mix(seed, meta.identity ? hash_of(*meta.identity) : 0);
        } else {
          mix(seed, meta.profile_name ? hash_of(*meta.profile_name) : 0);
          mix(seed, static_cast<std::size_t>(meta.browser));
          mix(seed, hash_of(meta.url.href()));
        }
      },
      m);
  return seed;
}

}  // namespace vantory::core
