// Declarative mapping between records and JSON.
//
// Reading follows one set of rules for every record of the program:
//  - a record is read from an object (keys in any order, unknown keys skipped,
//    a key given twice and a missing required key are errors, an optional
//    field is absent when missing or null) or from an array of its fields in
//    declaration order;
//  - an adjacently tagged union is {tag: name, content: ...} (content may come
//    first) or [name, content];
//  - a unit enum is a string or {name: null}.
// Writing is compact, keys in declaration order.
//
// A record declares itself once:
//
//   struct ServiceColor {
//     std::uint8_t r, g, b;
//     static constexpr std::string_view json_name = "ServiceColor";
//     static constexpr auto json_fields() {
//       return std::tuple{json::field("r", &ServiceColor::r), ...};
//     }
//   };
//
// and json::read<ServiceColor>(value) / json::write(color) do the rest. A
// record that is only ever written (the details of an error) names the keys
// of its members, in declaration order, and nothing else:
//
//   struct DateParseDetails {
//     std::string value;
//     std::string reason;
//     static constexpr std::array json_keys{"value", "reason"};
//   };
//
// (one key per member: the compiler refuses another count). Types
// with another form provide, found by argument-dependent lookup,
//   Result<T, json::Error> from_json(const json::Value&, json::Tag<T>);
//   json::Value to_json(const T&);      // when writing cannot fail
//   json::Written to_json(const T&);    // when a part can (a path)
// Writing fails only for a file-system path that is not UTF-8, and the
// failure is a value like every other: json::write gives a Written.
// A unit enum provides
//   constexpr std::span<const std::string_view> json_variant_names(json::Tag<E>);
// whose position i names the enumerator with value i.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "vantory/util/broken_invariant.h"
#include "vantory/util/json/error.h"
#include "vantory/util/json/parse.h"
#include "vantory/util/json/tagged.h"
#include "vantory/util/json/value.h"
#include "vantory/util/result.h"

namespace vantory::util::json {

template <class T>
struct Tag {};

// ---------------------------------------------------------------- writing

// Why a value has no JSON form (only file-system paths that are not UTF-8).
struct WriteError {
  std::string message;
  const std::string& to_string() const { return message; }
  friend bool operator==(const WriteError&, const WriteError&) = default;
};

// What writing gives: the value, or why it has no JSON form.
using Written = Result<Value, WriteError>;

inline constexpr std::string_view invalid_utf8_path_message = "path contains invalid UTF-8 characters";

Written write_path(const std::filesystem::path& path);
Result<std::filesystem::path, Error> read_path(const Value& v);

// ---------------------------------------------------------------- concepts

template <class T>
concept Record = requires {
  { T::json_name } -> std::convertible_to<std::string_view>;
  T::json_fields();
};

// A record that is only written: the keys of its members.
template <class T>
concept KeyedRecord = std::is_aggregate_v<T> && requires {
  { T::json_keys[0] } -> std::convertible_to<std::string_view>;
  std::size(T::json_keys);
};

template <class E>
concept UnitEnum = std::is_enum_v<E> && requires {
  { json_variant_names(Tag<E>{}) } -> std::convertible_to<std::span<const std::string_view>>;
};

// A tagged union written as {"type": tag, "details": content}: a std::variant
// whose alternatives each name their `tag`; an alternative with a `details`
// member has content, one without is written with "type" alone. (The error
// convention of the whole program, whose cases are json::Tagged.)
template <class A>
concept TaggedAlternative = requires {
  { A::tag } -> std::convertible_to<std::string_view>;
};
template <class A>
concept HasDetails = requires(const A& a) {
  a.details;
};

template <class T>
struct is_tagged_variant : std::false_type {};
template <class... A>
struct is_tagged_variant<std::variant<A...>> : std::bool_constant<(TaggedAlternative<A> && ...)> {};
template <class T>
concept TaggedVariant = is_tagged_variant<T>::value;

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
inline constexpr bool is_optional_v = is_optional<T>::value;

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

template <class T>
struct is_string_map : std::false_type {};
template <class V, class H, class Eq, class A>
struct is_string_map<std::unordered_map<std::string, V, H, Eq, A>> : std::true_type {};
template <class V, class C, class A>
struct is_string_map<std::map<std::string, V, C, A>> : std::true_type {};

template <class T>
Result<T, Error> read(const Value& v);
template <class T>
Written write(const T& x);

// ---------------------------------------------------------------- helpers

// The name of a unit enum value or a union tag, read from a string or from a
// one-key object whose value is null. Returns the index into `names`.
Result<std::size_t, Error> read_variant_name(const Value& v, std::span<const std::string_view> names);
// A tag inside the array form: only a string.
Result<std::size_t, Error> read_variant_identifier(const Value& v, std::span<const std::string_view> names);

// How the value being read reached its reader. Some faults read differently
// by source: a reader of text stops at an extra array element ("trailing
// characters" there), a parsed value (a command argument) reports its
// length, and content that was held back until its tag was known (content
// before tag) reports the length its form expected.
enum class ReadSource {
  value,     // a parsed value: read<T>
  text,      // JSON text read straight through: read_text<T>
  buffered,  // content held back by an adjacently tagged union
};

// The source of the read running on this thread (value outside any read).
ReadSource read_source() noexcept;

// Marks the reads inside its lifetime as coming from `source`.
class ReadSourceScope {
 public:
  explicit ReadSourceScope(ReadSource source) noexcept;
  ~ReadSourceScope();
  ReadSourceScope(const ReadSourceScope&) = delete;
  ReadSourceScope& operator=(const ReadSourceScope&) = delete;

 private:
  ReadSource previous_;
};

// What an array with more elements than its form takes gives.
enum class ExtraElements {
  by_source,      // as the read source says (above)
  fewer_in_array  // always "invalid length N, expected fewer elements in array"
};

// The error for an array with more elements than its form takes.
Error too_many_elements(const Value& array, std::size_t expected, ExtraElements rule = ExtraElements::by_source);

// A record may fix its rule with
//   static constexpr json::ExtraElements json_extra_elements = ...;
template <class T>
constexpr ExtraElements extra_elements_rule() {
  if constexpr (requires { T::json_extra_elements; }) {
    return T::json_extra_elements;
  } else {
    return ExtraElements::by_source;
  }
}

// Integers of an exact width: refuse fractions, exponents, negatives (for
// unsigned kinds) and anything out of range, never wrap.
template <class I>
Result<I, Error> read_integer(const Value& v, std::string_view expected) {
  if (v.kind() == Kind::unsigned_integer) {
    const std::uint64_t u = v.as_unsigned();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
      return Err{Error::invalid_value(v, expected)};
    }
    return static_cast<I>(u);
  }
  if (v.kind() == Kind::negative_integer) {
    const std::int64_t i = v.as_negative();
    if constexpr (std::is_unsigned_v<I>) {
      return Err{Error::invalid_value(v, expected)};
    } else {
      if (i < static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
        return Err{Error::invalid_value(v, expected)};
      }
      return static_cast<I>(i);
    }
  }
  return Err{Error::invalid_type(v, expected)};
}

template <class I>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<I, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<I, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
  else if constexpr (std::is_same_v<I, std::int8_t>) return "i8";
  else if constexpr (std::is_same_v<I, std::int16_t>) return "i16";
  else if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
  else return "i64";
}

// ---------------------------------------------------------------- codecs

// How one field is read and written; the default defers to read/write. A
// codec's write gives a Value, or a Written when it can fail.
template <class M>
struct DefaultCodec {
  static Result<M, Error> read(const Value& v) { return json::read<M>(v); }
  static Written write(const M& m) { return json::write(m); }
};

// An unsigned machine-word integer (named "usize" in messages).
struct UsizeCodec {
  static Result<std::uint64_t, Error> read(const Value& v) { return read_integer<std::uint64_t>(v, "usize"); }
  static Value write(std::uint64_t n) { return Value(n); }
};

struct PathCodec {
  static Result<std::filesystem::path, Error> read(const Value& v) { return read_path(v); }
  static Written write(const std::filesystem::path& p) { return write_path(p); }
};

enum class Presence {
  required,   // missing: an error
  optional,   // missing or null: absent (std::optional members)
  defaulted,  // missing: a default-constructed value (also at the end of the array form)
};

template <class T, class M, class Codec>
struct Field {
  std::string_view key;
  M T::*member;
  Presence presence;
  [[no_unique_address]] Codec codec;
};

template <class T, class M>
constexpr auto field(std::string_view key, M T::*member) {
  return Field<T, M, DefaultCodec<M>>{key, member, is_optional_v<M> ? Presence::optional : Presence::required, {}};
}

template <class T, class M, class Codec>
constexpr auto field(std::string_view key, M T::*member, Codec codec) {
  return Field<T, M, Codec>{key, member, is_optional_v<M> ? Presence::optional : Presence::required, codec};
}

template <class T, class M>
constexpr auto field_or_default(std::string_view key, M T::*member) {
  return Field<T, M, DefaultCodec<M>>{key, member, Presence::defaulted, {}};
}

// ---------------------------------------------------------------- records

namespace detail {

template <class F>
Result<void, Error> read_field(const F& f, auto& target, const Value& v) {
  using M = std::remove_reference_t<decltype(target)>;
  if (f.presence == Presence::optional && v.is_null()) {
    target = M{};
    return ok;
  }
  target = TRY(f.codec.read(v));
  return ok;
}

template <class Tuple, class Fn, std::size_t... I>
void for_each_field(const Tuple& t, Fn&& fn, std::index_sequence<I...>) {
  (fn(std::get<I>(t), std::integral_constant<std::size_t, I>{}), ...);
}

template <class Tuple, class Fn>
void for_each_field(const Tuple& t, Fn&& fn) {
  for_each_field(t, std::forward<Fn>(fn), std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

}  // namespace detail

// Reads a record declared with json_name and json_fields().
template <Record T>
Result<T, Error> read_record(const Value& v) {
  constexpr auto fields = T::json_fields();
  constexpr std::size_t count = std::tuple_size_v<decltype(fields)>;
  const std::string name = "struct " + std::string(T::json_name);
  T out{};

  if (v.is_object()) {
    std::array<bool, count> seen{};
    std::optional<Error> error;
    for (const Member& m : v.as_object()) {
      detail::for_each_field(fields, [&](const auto& f, auto index) {
        if (error || f.key != m.key) return;
        if (seen[index]) {
          error = Error::duplicate_field(f.key, m.key_position);
          return;
        }
        seen[index] = true;
        auto r = detail::read_field(f, out.*(f.member), m.value);
        if (!r) error = std::move(r).error();
      });
      if (error) return Err{std::move(*error)};
    }
    detail::for_each_field(fields, [&](const auto& f, auto index) {
      if (error || seen[index]) return;
      if (f.presence == Presence::required) {
        error = Error::missing_field(f.key, v.position());
      }
    });
    if (error) return Err{std::move(*error)};
    return out;
  }

  if (v.is_array()) {
    const Array& items = v.as_array();
    std::optional<Error> error;
    detail::for_each_field(fields, [&](const auto& f, auto index) {
      if (error) return;
      if (index >= items.size()) {
        if (f.presence != Presence::defaulted) {
          error = Error::invalid_length(
              items.size(), name + " with " + std::to_string(count) + (count == 1 ? " element" : " elements"),
              v.position());
        }
        return;
      }
      auto r = detail::read_field(f, out.*(f.member), items[index]);
      if (!r) error = std::move(r).error();
    });
    if (error) return Err{std::move(*error)};
    if (items.size() > count) return Err{too_many_elements(v, count, extra_elements_rule<T>())};
    return out;
  }

  return Err{Error::invalid_type(v, name)};
}

template <Record T>
Written write_record(const T& x) {
  constexpr auto fields = T::json_fields();
  Value out = Value::object();
  std::optional<WriteError> error;
  detail::for_each_field(fields, [&](const auto& f, auto) {
    if (error) return;
    Written field = f.codec.write(x.*(f.member));
    if (!field) {
      error = std::move(field).error();
      return;
    }
    out.add(std::string(f.key), std::move(field).value());
  });
  if (error) return Err{std::move(*error)};
  return out;
}

namespace detail {

// The members of a keyed record, in declaration order.
template <KeyedRecord T>
auto members_of(const T& x) {
  constexpr std::size_t count = std::size(T::json_keys);
  static_assert(count >= 1 && count <= 4, "a keyed record has one to four members");
  if constexpr (count == 1) {
    const auto& [a] = x;
    return std::tie(a);
  } else if constexpr (count == 2) {
    const auto& [a, b] = x;
    return std::tie(a, b);
  } else if constexpr (count == 3) {
    const auto& [a, b, c] = x;
    return std::tie(a, b, c);
  } else {
    const auto& [a, b, c, d] = x;
    return std::tie(a, b, c, d);
  }
}

}  // namespace detail

template <KeyedRecord T>
Written write_keyed(const T& x) {
  const auto members = detail::members_of(x);
  Value out = Value::object();
  std::optional<WriteError> error;
  detail::for_each_field(members, [&](const auto& member, auto index) {
    if (error) return;
    Written value = json::write(member);
    if (!value) {
      error = std::move(value).error();
      return;
    }
    out.add(std::string(T::json_keys[index]), std::move(value).value());
  });
  if (error) return Err{std::move(*error)};
  return out;
}

// ---------------------------------------------------------------- unions

// An adjacently tagged union: {tag_key: name, content_key: content}, the
// content possibly first, or [name, content].
struct AdjacentlyTagged {
  std::string_view name;  // as in "adjacently tagged enum <name>"
  std::string_view tag_key;
  std::string_view content_key;
  std::span<const std::string_view> variants;
  ExtraElements extra_elements = ExtraElements::by_source;
};

// The tag of the object form. Read from text, a tag that is neither a string
// nor an object is a syntax error there ("expected value"), as for any text
// reader that expects a name; a parsed value gives the invalid-type error.
Result<std::size_t, Error> read_tag(const Value& v, std::span<const std::string_view> names);

// `read_content(index, content)` reads the content of the variant named at
// `index`. Every variant carries content.
template <class T, class F>
Result<T, Error> read_adjacently_tagged(const Value& v, const AdjacentlyTagged& form, F&& read_content) {
  const std::string expected = "adjacently tagged enum " + std::string(form.name);
  if (v.is_object()) {
    std::optional<std::size_t> tag;
    const Value* held = nullptr;
    bool content_seen = false;
    std::optional<T> result;
    for (const Member& m : v.as_object()) {
      if (m.key == form.tag_key) {
        if (tag) return Err{Error::duplicate_field(form.tag_key, m.key_position)};
        tag = TRY(read_tag(m.value, form.variants));
        if (held) {
          const ReadSourceScope buffered(ReadSource::buffered);
          result.emplace(TRY(read_content(*tag, *held)));
        }
      } else if (m.key == form.content_key) {
        if (content_seen) return Err{Error::duplicate_field(form.content_key, m.key_position)};
        content_seen = true;
        if (tag) {
          result.emplace(TRY(read_content(*tag, m.value)));
        } else {
          held = &m.value;
        }
      }
    }
    if (!tag) return Err{Error::missing_field(form.tag_key, v.position())};
    if (!result) return Err{Error::missing_field(form.content_key, v.position())};
    return std::move(*result);
  }
  if (v.is_array()) {
    const Array& items = v.as_array();
    if (items.empty()) return Err{Error::invalid_length(0, expected, v.position())};
    const std::size_t tag = TRY(read_variant_identifier(items[0], form.variants));
    if (items.size() < 2) return Err{Error::invalid_length(1, expected, v.position())};
    T result = TRY(read_content(tag, items[1]));
    if (items.size() > 2) return Err{too_many_elements(v, 2, form.extra_elements)};
    return result;
  }
  return Err{Error::invalid_type(v, expected)};
}

// Reads `v` as the alternative at `index` of the variant V (an index that a
// name table of V's alternatives gave).
template <class V, std::size_t I = 0>
Result<V, Error> read_alternative(std::size_t index, const Value& v) {
  if constexpr (I < std::variant_size_v<V>) {
    if (index == I) return V(std::in_place_index<I>, TRY(read<std::variant_alternative_t<I, V>>(v)));
    return read_alternative<V, I + 1>(index, v);
  } else {
    throw BrokenInvariant("no such alternative of the variant");
  }
}

// {tag_key: tag, content_key: content}; a variant without content has the
// tag alone.
Value write_tagged(std::string_view tag_key, std::string_view tag, std::string_view content_key, Value content);
Value write_tagged(std::string_view tag_key, std::string_view tag);

// The error of an untagged union none of whose forms fits.
Error no_matching_variant(const Value& v, std::string_view union_name);

// ---------------------------------------------------------------- dispatch

template <class T>
Result<T, Error> read(const Value& v) {
  if constexpr (std::is_same_v<T, Value>) {
    return v;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_bool()) return Err{Error::invalid_type(v, "a boolean")};
    return v.as_bool();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!v.is_string()) return Err{Error::invalid_type(v, "a string")};
    return v.as_string();
  } else if constexpr (std::is_integral_v<T>) {
    return read_integer<T>(v, integer_name<T>());
  } else if constexpr (std::is_same_v<T, double>) {
    if (!v.is_number()) return Err{Error::invalid_type(v, "f64")};
    return v.to_double();
  } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
    return read_path(v);
  } else if constexpr (is_optional_v<T>) {
    if (v.is_null()) return T{};
    return T{TRY(read<typename T::value_type>(v))};
  } else if constexpr (is_vector<T>::value) {
    if (!v.is_array()) return Err{Error::invalid_type(v, "a sequence")};
    T out;
    out.reserve(v.as_array().size());
    for (const Value& item : v.as_array()) out.push_back(TRY(read<typename T::value_type>(item)));
    return out;
  } else if constexpr (is_string_map<T>::value) {
    if (!v.is_object()) return Err{Error::invalid_type(v, "a map")};
    T out;
    for (const Member& m : v.as_object()) {
      out.insert_or_assign(m.key, TRY(read<typename T::mapped_type>(m.value)));
    }
    return out;
  } else if constexpr (Record<T>) {
    return read_record<T>(v);
  } else if constexpr (UnitEnum<T>) {
    const std::size_t index = TRY(read_variant_name(v, json_variant_names(Tag<T>{})));
    return static_cast<T>(index);
  } else {
    return from_json(v, Tag<T>{});
  }
}

template <class T>
Written write(const T& x) {
  if constexpr (std::is_same_v<T, Value>) {
    return x;
  } else if constexpr (std::is_same_v<T, bool>) {
    return Value(x);
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    return Value(static_cast<std::uint64_t>(x));
  } else if constexpr (std::is_integral_v<T>) {
    return Value(static_cast<std::int64_t>(x));
  } else if constexpr (std::is_floating_point_v<T>) {
    return Value(static_cast<double>(x));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return Value(std::string_view(x));
  } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
    return write_path(x);
  } else if constexpr (is_optional_v<T>) {
    if (!x) return Value();
    return write(*x);
  } else if constexpr (is_vector<T>::value) {
    Value out = Value::array();
    out.as_array().reserve(x.size());
    for (const auto& item : x) out.push_back(TRY(write(item)));
    return out;
  } else if constexpr (is_string_map<T>::value) {
    Value out = Value::object();
    for (const auto& [key, item] : x) out.add(key, TRY(write(item)));
    return out;
  } else if constexpr (Record<T>) {
    return write_record(x);
  } else if constexpr (KeyedRecord<T>) {
    return write_keyed(x);
  } else if constexpr (UnitEnum<T>) {
    return Value(json_variant_names(Tag<T>{})[static_cast<std::size_t>(x)]);
  } else if constexpr (TaggedVariant<T>) {
    return std::visit([](const auto& alt) { return write(alt); }, x);
  } else if constexpr (TaggedAlternative<T>) {
    // One case of a tagged union, written as the union would write it.
    if constexpr (HasDetails<T>) {
      return write_tagged("type", T::tag, "details", TRY(write(x.details)));
    } else {
      return write_tagged("type", T::tag);
    }
  } else {
    return to_json(x);
  }
}

// ---------------------------------------------------------------- entry points

// Reads JSON text strictly: a key given twice is an error wherever it stands.
template <class T>
Result<T, Error> read_text(std::string_view text) {
  const Value v = TRY(parse(text));
  const ReadSourceScope source(ReadSource::text);
  return read<T>(v);
}

// The JSON form of a value, or why it has none (json::write by its other
// name, beside to_text).
template <class T>
Written to_value(const T& x) {
  return write(x);
}

// The compact JSON text of a value.
template <class T>
Result<std::string, WriteError> to_text(const T& x) {
  const Value v = TRY(write(x));
  return v.dump();
}

}  // namespace vantory::util::json
