// Writing records as JSON text straight into a TextBuffer, without building a
// Value: the same forms json::write (mapping.h) gives and Value::dump writes,
// byte for byte, from the same declarations (json_fields, json_keys, tags,
// variant names). A large document (a discovery's answer) is written this
// way; a tree of it would take several times its size.
//
// A type with a form of its own gives, found by argument-dependent lookup,
//   json::WrittenText to_json_text(json::TextBuffer&, const T&);
// (a record written only as text, or a hot one whose tree form is too slow);
// one with only to_json is written through its Value. A codec may give
//   static json::WrittenText write_text(json::TextBuffer&, const M&);
// beside its write.
#pragma once

#include <concepts>
#include <filesystem>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "vantory/util/json/mapping.h"
#include "vantory/util/json/text_buffer.h"
#include "vantory/util/json/value.h"
#include "vantory/util/result.h"
#include "vantory/util/text.h"

namespace vantory::util::json {

// What writing text gives: nothing, or why a value has no JSON form. On a
// failure the text written so far is of no use.
using WrittenText = Result<void, WriteError>;

template <class T>
WrittenText write_text(TextBuffer& out, const T& x);

// The members of one object, written in order: {"key":value,...}.
class ObjectText {
 public:
  explicit ObjectText(TextBuffer& out) : out_(out) { out_.push_back('{'); }
  ObjectText(const ObjectText&) = delete;
  ObjectText& operator=(const ObjectText&) = delete;

  // Writes the key (after a comma from the second on); its value follows.
  TextBuffer& key(std::string_view key) {
    if (!first_) out_.push_back(',');
    first_ = false;
    write_string_literal(out_, key);
    out_.push_back(':');
    return out_;
  }
  // key(k) and the value's text.
  template <class T>
  WrittenText member(std::string_view k, const T& value) {
    return write_text(key(k), value);
  }
  void close() { out_.push_back('}'); }

 private:
  TextBuffer& out_;
  bool first_ = true;
};

// The elements of one array, written in order: [a,b,...].
class ArrayText {
 public:
  explicit ArrayText(TextBuffer& out) : out_(out) { out_.push_back('['); }
  ArrayText(const ArrayText&) = delete;
  ArrayText& operator=(const ArrayText&) = delete;

  // Writes the comma before every element but the first; the element follows.
  TextBuffer& next() {
    if (!first_) out_.push_back(',');
    first_ = false;
    return out_;
  }
  void close() { out_.push_back(']'); }

 private:
  TextBuffer& out_;
  bool first_ = true;
};

namespace detail {

// A Value, or a Written, dumped.
template <class T>
WrittenText write_tree_text(TextBuffer& out, const T& tree_form) {
  if constexpr (std::is_same_v<T, Value>) {
    tree_form.dump_to(out);
  } else {
    if (!tree_form) return Err{tree_form.error()};
    tree_form->dump_to(out);
  }
  return ok;
}

template <class T>
struct is_default_codec : std::false_type {};
template <class M>
struct is_default_codec<DefaultCodec<M>> : std::true_type {};

template <class Codec, class M>
WrittenText write_codec_text(TextBuffer& out, const Codec& codec, const M& m) {
  if constexpr (is_default_codec<Codec>::value) {
    return write_text(out, m);
  } else if constexpr (requires { Codec::write_text(out, m); }) {
    return Codec::write_text(out, m);
  } else {
    return write_tree_text(out, codec.write(m));
  }
}

template <class T>
concept HasTextForm = requires(TextBuffer& out, const T& x) {
  { to_json_text(out, x) } -> std::same_as<WrittenText>;
};

}  // namespace detail

template <Record T>
WrittenText write_record_text(TextBuffer& out, const T& x) {
  constexpr auto fields = T::json_fields();
  ObjectText object(out);
  WrittenText written = ok;
  detail::for_each_field(fields, [&](const auto& f, auto) {
    if (written) written = detail::write_codec_text(object.key(f.key), f.codec, x.*(f.member));
  });
  TRY(written);
  object.close();
  return ok;
}

template <KeyedRecord T>
WrittenText write_keyed_text(TextBuffer& out, const T& x) {
  ObjectText object(out);
  WrittenText written = ok;
  detail::for_each_field(detail::members_of(x), [&](const auto& member, auto index) {
    if (written) written = object.member(T::json_keys[index], member);
  });
  TRY(written);
  object.close();
  return ok;
}

template <class T>
WrittenText write_text(TextBuffer& out, const T& x) {
  if constexpr (std::is_same_v<T, Value>) {
    x.dump_to(out);
  } else if constexpr (std::is_same_v<T, bool>) {
    out.append(x ? "true" : "false");
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    write_unsigned(out, x);
  } else if constexpr (std::is_integral_v<T>) {
    write_signed(out, x);
  } else if constexpr (std::is_floating_point_v<T>) {
    write_float(out, static_cast<double>(x));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    write_string_literal(out, std::string_view(x));
  } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
    if (!is_valid_utf8(x.native())) return Err{WriteError{std::string(invalid_utf8_path_message)}};
    write_string_literal(out, x.native());
  } else if constexpr (is_optional_v<T>) {
    if (!x) {
      out.append("null");
      return ok;
    }
    return write_text(out, *x);
  } else if constexpr (is_vector<T>::value) {
    ArrayText array(out);
    for (const auto& item : x) TRY(write_text(array.next(), item));
    array.close();
  } else if constexpr (is_string_map<T>::value) {
    ObjectText object(out);
    for (const auto& [key, item] : x) TRY(object.member(key, item));
    object.close();
  } else if constexpr (Record<T>) {
    return write_record_text(out, x);
  } else if constexpr (KeyedRecord<T>) {
    return write_keyed_text(out, x);
  } else if constexpr (UnitEnum<T>) {
    write_string_literal(out, json_variant_names(Tag<T>{})[static_cast<std::size_t>(x)]);
  } else if constexpr (TaggedVariant<T>) {
    return std::visit([&](const auto& alt) { return write_text(out, alt); }, x);
  } else if constexpr (TaggedAlternative<T>) {
    // One case of a tagged union, written as the union would write it.
    ObjectText object(out);
    TRY(object.member("type", T::tag));
    if constexpr (HasDetails<T>) TRY(object.member("details", x.details));
    object.close();
  } else if constexpr (detail::HasTextForm<T>) {
    return to_json_text(out, x);
  } else {
    return detail::write_tree_text(out, to_json(x));
  }
  return ok;
}

}  // namespace vantory::util::json
