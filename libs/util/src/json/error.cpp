/*
 * Builds the messages of JSON decoding errors. Each factory composes a text and a position, and
 * to_string adds the line and column only when the position is known. at() sets a position only
 * while none is known, so a later call never overwrites an earlier one.
 */
#include "vantory/util/json/error.h"

#include "vantory/util/text.h"

namespace vantory::util::json {

std::string Error::to_string() const {
  if (!position_.known()) return message_;
  return message_ + " at line " + std::to_string(position_.line) + " column " + std::to_string(position_.column);
}

Error&& Error::at(Position p) && {
  if (!position_.known()) position_ = p;
  return std::move(*this);
}

// Numbers and booleans are described with their value; strings, sequences and maps with their kind
// only.
std::string describe(const Value& v) {
  switch (v.kind()) {
    case Kind::null: return "null";
    case Kind::boolean: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::unsigned_integer: return "integer `" + std::to_string(v.as_unsigned()) + "`";
    case Kind::negative_integer: return "integer `" + std::to_string(v.as_negative()) + "`";
    case Kind::floating: return "floating point `" + format_float(v.as_float()) + "`";
    case Kind::string: return "string";
    case Kind::array: return "sequence";
    case Kind::object: return "map";
  }
  // Reached only by a kind value outside the listed enumerators.
  return "value";
}

namespace {

// A name that looks like an identifier is quoted as it is; anything else may
// be a misplaced secret, so only its first characters are shown.
std::string abbreviate_for_error(std::string_view given) {
  constexpr std::size_t max_identifier = 40;
  // Up to 40 characters, all letters, digits, '_', '-' or '.', are shown whole. Anything else is
  // cut to three code points, so "hello world" becomes "hel…".
  bool identifier = given.size() <= max_identifier;
  for (const char c : given) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!ok) identifier = false;
  }
  return identifier ? std::string(given) : abbreviate(given, 3);
}

// Wraps the text in backticks without escaping anything inside.
std::string quoted(std::string_view s) {
  std::string out = "`";
  out += s;
  out += '`';
  return out;
}
}  // namespace

Error Error::missing_field(std::string_view key, Position p) { return Error("missing field " + quoted(key), p); }

Error Error::duplicate_field(std::string_view key, Position p) { return Error("duplicate field " + quoted(key), p); }

Error Error::unknown_variant(std::string_view given, std::span<const std::string_view> expected, Position p) {
  // The given name comes from outside: quote only its beginning.
  std::string msg = "unknown variant " + quoted(abbreviate_for_error(given)) + ", ";
  // The list reads by its size: "expected `a`", "expected `a` or `b`", or "expected one of `a`,
  // `b`, `c`".
  if (expected.empty()) {
    msg += "there are no variants";
  } else if (expected.size() == 1) {
    msg += "expected " + quoted(expected[0]);
  } else if (expected.size() == 2) {
    msg += "expected " + quoted(expected[0]) + " or " + quoted(expected[1]);
  } else {
    msg += "expected one of ";
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (i) msg += ", ";
      msg += quoted(expected[i]);
    }
  }
  return Error(std::move(msg), p);
}

// The position comes from the offending value itself, so the caller gives none.
Error Error::invalid_type(const Value& found, std::string_view expected) {
  return Error("invalid type: " + describe(found) + ", expected " + std::string(expected), found.position());
}

Error Error::invalid_value(const Value& found, std::string_view expected) {
  return Error("invalid value: " + describe(found) + ", expected " + std::string(expected), found.position());
}

Error Error::invalid_length(std::size_t length, std::string_view expected, Position p) {
  return Error("invalid length " + std::to_string(length) + ", expected " + std::string(expected), p);
}

Error Error::custom(std::string message, Position p) { return Error(std::move(message), p); }

}  // namespace vantory::util::json
