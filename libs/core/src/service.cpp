/*
 * Reads and writes the localized texts and web addresses of a service, each of which is either one
 * plain value or an object of a default value and a map from language to value. Reading goes
 * through a json::Value tree and tries the plain form before the object form; writing builds
 * either a tree or text straight into a buffer, in the same two forms. The optional codecs map
 * JSON null to an empty optional. get_values lists pointers to every text of one localization, the
 * default first.
 */
#include "vantory/core/service.h"

namespace vantory::core {

namespace json = util::json;

// The pointers point into `l` and hold only while `l` lives unchanged: the plain text alone, or
// the default followed by the localized texts in the map's order.
std::vector<const std::string*> get_values(const ServiceLocalization<std::string>& l) {
  std::vector<const std::string*> out;
  if (const auto* plain = std::get_if<std::string>(&l)) {
    out.push_back(plain);
    return out;
  }
  const auto& localized = std::get<Localized<std::string>>(l);
  out.reserve(1 + localized.localized.size());
  out.push_back(&localized.default_value);
  for (const auto& [language, text] : localized.localized) out.push_back(&text);
  return out;
}

namespace {

// The type name given in the no-matching-variant error.
constexpr std::string_view untagged_name = "ServiceLocalization";

// The untagged union: first the plain value, then {"default", "localized"}
// (an object only). When neither fits, the inner errors are dropped.
template <class T, class ReadPlain>
util::Result<ServiceLocalization<T>, json::Error> read_localization(const json::Value& v, ReadPlain read_plain) {
  // A plain value that reads wins at once, so a string never gets as far as the object form.
  if (auto plain = read_plain(v)) return ServiceLocalization<T>{std::move(*plain)};
  if (v.is_object()) {
    const json::Value* default_value = nullptr;
    const json::Value* localized = nullptr;
    for (const json::Member& m : v.as_object()) {
      // Only "default" and "localized" take part; any other member is skipped.
      const json::Value** slot = m.key == "default" ? &default_value : m.key == "localized" ? &localized : nullptr;
      if (!slot) continue;
      // Either key given twice fails the whole value.
      if (*slot) return Err{json::no_matching_variant(v, untagged_name)};
      *slot = &m.value;
    }
    // A missing key, or a "localized" that is not an object, falls through to the error at the
    // end.
    if (default_value && localized && localized->is_object()) {
      auto d = read_plain(*default_value);
      // A default that does not read fails the value.
      if (!d) return Err{json::no_matching_variant(v, untagged_name)};
      Localized<T> out{std::move(*d), {}};
      // A language given twice keeps its last value.
      for (const json::Member& m : localized->as_object()) {
        auto text = read_plain(m.value);
        // A single value that does not read fails the whole localization.
        if (!text) return Err{json::no_matching_variant(v, untagged_name)};
        out.localized.insert_or_assign(m.key, std::move(*text));
      }
      return ServiceLocalization<T>{std::move(out)};
    }
  }
  return Err{json::no_matching_variant(v, untagged_name)};
}

// A value that is not a string gives nothing, which leaves the object form to be tried.
std::optional<std::string> plain_text(const json::Value& v) {
  if (!v.is_string()) return std::nullopt;
  return v.as_string();
}

// A string that does not parse as an address gives nothing as well, and since a string is not an
// object, the read then fails.
std::optional<url::Url> plain_url(const json::Value& v) {
  if (!v.is_string()) return std::nullopt;
  auto parsed = url::Url::parse(v.as_string());
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

template <class T, class WritePlain>
json::Value write_localization(const ServiceLocalization<T>& l, WritePlain write_plain) {
  // The plain form is written as its value alone, with no surrounding object.
  if (const auto* plain = std::get_if<T>(&l)) return write_plain(*plain);
  const auto& localized = std::get<Localized<T>>(l);
  json::Value out = json::Value::object();
  out.add("default", write_plain(localized.default_value));
  // `map` is the object just added under "localized"; the language values are written into it.
  json::Value& map = out.add("localized", json::Value::object());
  for (const auto& [language, value] : localized.localized) map.add(language, write_plain(value));
  return out;
}

json::Value text_value(const std::string& s) { return json::Value(s); }
// An address is written as its href text.
json::Value url_value(const url::Url& u) { return json::Value(u.href()); }

// The same forms as text: a discovery's answer holds a service's texts for
// every account of it.
template <class T, class PlainText>
void write_localization_text(json::TextBuffer& out, const ServiceLocalization<T>& l, PlainText plain_text) {
  if (const auto* plain = std::get_if<T>(&l)) {
    json::write_string_literal(out, plain_text(*plain));
    return;
  }
  const auto& localized = std::get<Localized<T>>(l);
  json::ObjectText object(out);
  // key() writes the key, and the value is written right after it.
  json::write_string_literal(object.key("default"), plain_text(localized.default_value));
  json::ObjectText map(object.key("localized"));
  for (const auto& [language, value] : localized.localized)
    json::write_string_literal(map.key(language), plain_text(value));
  // The inner object is closed before the outer one, since its text lies inside the outer object.
  map.close();
  object.close();
}

std::string_view text_of(const std::string& s) { return s; }
// Text is taken from the address's href, as url_value does.
std::string_view text_of_url(const url::Url& u) { return u.href(); }

}  // namespace

util::Result<ServiceLocalization<std::string>, json::Error> LocalizedTextCodec::read(const json::Value& v) {
  return read_localization<std::string>(v, plain_text);
}

json::Value LocalizedTextCodec::write(const ServiceLocalization<std::string>& l) {
  return write_localization(l, text_value);
}

util::Result<std::optional<ServiceLocalization<std::string>>, json::Error> OptionalLocalizedTextCodec::read(
    const json::Value& v) {
  // JSON null is an empty optional; anything else must read as a localization, and TRY passes its
  // error on.
  if (v.is_null()) return std::optional<ServiceLocalization<std::string>>{};
  return std::optional{TRY(LocalizedTextCodec::read(v))};
}

json::Value OptionalLocalizedTextCodec::write(const std::optional<ServiceLocalization<std::string>>& l) {
  return l ? LocalizedTextCodec::write(*l) : json::Value();
}

util::Result<std::optional<ServiceLocalization<url::Url>>, json::Error> OptionalLocalizedUrlCodec::read(
    const json::Value& v) {
  if (v.is_null()) return std::optional<ServiceLocalization<url::Url>>{};
  // As for the text, but each value must parse as an address.
  return std::optional{TRY(read_localization<url::Url>(v, plain_url))};
}

json::Value OptionalLocalizedUrlCodec::write(const std::optional<ServiceLocalization<url::Url>>& l) {
  return l ? write_localization(*l, url_value) : json::Value();
}

json::WrittenText LocalizedTextCodec::write_text(json::TextBuffer& out, const ServiceLocalization<std::string>& l) {
  write_localization_text(out, l, text_of);
  // Always succeeds.
  return ok;
}

json::WrittenText OptionalLocalizedTextCodec::write_text(json::TextBuffer& out,
                                                         const std::optional<ServiceLocalization<std::string>>& l) {
  if (!l) {
    // An empty optional is written as the literal null.
    out.append("null");
    return ok;
  }
  return LocalizedTextCodec::write_text(out, *l);
}

json::WrittenText OptionalLocalizedUrlCodec::write_text(json::TextBuffer& out,
                                                        const std::optional<ServiceLocalization<url::Url>>& l) {
  if (!l) {
    out.append("null");
    return ok;
  }
  write_localization_text(out, *l, text_of_url);
  return ok;
}

}  // namespace vantory::core
