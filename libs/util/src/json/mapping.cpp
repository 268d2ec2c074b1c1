/*
 * Maps between JSON Values and typed data: filesystem paths, enum variants chosen by name, tagged
 * objects, and the errors for arrays with surplus elements and untagged unions that match nothing.
 * A variant name resolves to its index in a caller's list of names, read from a bare string or
 * from a one-member object whose value is null. A thread-local read source, set by ReadSourceScope
 * and restored when the scope ends, decides which error too_many_elements and read_tag report.
 * This lets the same Value-reading code give different errors depending on the source it was told
 * it reads from.
 */
#include "vantory/util/json/mapping.h"

#include "vantory/util/text.h"

namespace vantory::util::json {

Written write_path(const std::filesystem::path& path) {
  // A path whose native bytes are not valid UTF-8 cannot be held as a JSON string, so it fails as
  // a write error instead of being altered.
  if (!is_valid_utf8(path.native())) return Err{WriteError{std::string(invalid_utf8_path_message)}};
  return Value(path.native());
}

Result<std::filesystem::path, Error> read_path(const Value& v) {
  if (!v.is_string()) return Err{Error::invalid_type(v, "path string")};
  return std::filesystem::path(v.as_string());
}

namespace {

// Linear search where the first equal name wins, so a name listed twice only ever yields its first
// index. A miss reports the given position.
Result<std::size_t, Error> find_name(std::string_view given, std::span<const std::string_view> names, Position p) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == given) return i;
  }
  return Err{Error::unknown_variant(given, names, p)};
}

}  // namespace

Result<std::size_t, Error> read_variant_name(const Value& v, std::span<const std::string_view> names) {
  if (v.is_string()) return find_name(v.as_string(), names, v.position());
  if (v.is_object()) {
    const Object& members = v.as_object();
    // An empty map or one with several keys is rejected before any name is looked up.
    if (members.size() != 1) return Err{Error::invalid_value(v, "map with a single key")};
    const std::size_t index = TRY(find_name(members[0].key, names, members[0].key_position));
    // Only unit variants are read here: {"a": null} gives the index of "a", while {"a": 1} fails
    // at the member's value.
    if (!members[0].value.is_null()) {
      return Err{Error::invalid_type(members[0].value, "unit variant")};
    }
    return index;
  }
  return Err{Error::invalid_type(v, "string or map")};
}

Result<std::size_t, Error> read_variant_identifier(const Value& v, std::span<const std::string_view> names) {
  if (!v.is_string()) return Err{Error::invalid_type(v, "variant identifier")};
  return find_name(v.as_string(), names, v.position());
}

namespace {
// Each thread has its own source, and it is value until a scope changes it.
thread_local ReadSource current_read_source = ReadSource::value;
}  // namespace

ReadSource read_source() noexcept { return current_read_source; }

// Keeping the outer source lets nested scopes unwind in reverse order as they are destroyed.
ReadSourceScope::ReadSourceScope(ReadSource source) noexcept : previous_(current_read_source) {
  current_read_source = source;
}

ReadSourceScope::~ReadSourceScope() { current_read_source = previous_; }

Error too_many_elements(const Value& array, std::size_t expected, ExtraElements rule) {
  const Array& items = array.as_array();
  // The array must hold an Array. This rule ignores the source and always gives the same message.
  if (rule == ExtraElements::fewer_in_array) return Error::invalid_length(items.size(), "fewer elements in array");
  switch (read_source()) {
    // items[expected] is the first surplus element, so the array must hold more than expected
    // items. For example, with expected 2 and three items, the error points at the third.
    case ReadSource::text: return Error::custom("trailing characters", items[expected].position());
    case ReadSource::buffered:
      // With expected 1 and three items, this reports length 3 against "1 element in sequence",
      // placed at the array itself.
      return Error::invalid_length(
          items.size(), std::to_string(expected) + (expected == 1 ? " element in sequence" : " elements in sequence"),
          array.position());
    // The value source falls through to the same message as fewer_in_array.
    case ReadSource::value: break;
  }
  return Error::invalid_length(items.size(), "fewer elements in array");
}

Result<std::size_t, Error> read_tag(const Value& v, std::span<const std::string_view> names) {
  // Only for text input is a scalar tag reported as a bare "expected value". Other sources get
  // read_variant_name's type error.
  if (read_source() == ReadSource::text && !v.is_string() && !v.is_object()) {
    return Err{Error::custom("expected value", v.position())};
  }
  return read_variant_name(v, names);
}

// The tag member is added before the content, giving {tag_key: tag, content_key: content}.
Value write_tagged(std::string_view tag_key, std::string_view tag, std::string_view content_key, Value content) {
  Value out = Value::object();
  out.add(std::string(tag_key), Value(tag));
  out.add(std::string(content_key), std::move(content));
  return out;
}

Value write_tagged(std::string_view tag_key, std::string_view tag) {
  Value out = Value::object();
  out.add(std::string(tag_key), Value(tag));
  return out;
}

Error no_matching_variant(const Value& v, std::string_view union_name) {
  return Error::custom("data did not match any variant of untagged enum " + std::string(union_name), v.position());
}

}  // namespace vantory::util::json
