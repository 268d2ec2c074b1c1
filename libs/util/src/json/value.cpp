#include "vantory/util/json/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vantory::util::json {

Value::Value(std::int64_t i) noexcept {
  if (i >= 0) {
    data_ = static_cast<std::uint64_t>(i);
  } else {
    data_ = i;
  }
}

Value::Value(Object o) noexcept : data_(std::move(o)) {}

double Value::to_double() const {
  switch (kind()) {
    case Kind::unsigned_integer: return static_cast<double>(as_unsigned());
    case Kind::negative_integer: return static_cast<double>(as_negative());
    default: return as_float();
  }
}

const Value* Value::find(std::string_view key) const {
  const Value* found = nullptr;
  for (const Member& m : as_object()) {
    if (m.key == key) found = &m.value;
  }
  return found;
}

Value& Value::push_back(Value v) {
  auto& a = as_array();
  a.push_back(std::move(v));
  return a.back();
}

Value& Value::add(std::string key, Value v) {
  auto& o = as_object();
  o.push_back(Member{std::move(key), std::move(v), {}});
  return o.back().value;
}

bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

void write_string_literal(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

std::string format_float(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  // The shortest digits that read back to d, from to_chars' scientific form
  // "D[.DDD]e±XX", laid out again: positional while the decimal point sits
  // within 16 digits of the first one or shortly after "0.", else
  // digits with a plain exponent (no '+', no leading zeros).
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  std::string out;
  if (!mantissa.empty() && mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  const int n = static_cast<int>(digits.size());
  const int point = exponent + 1;  // digits before the decimal point
  if (point > 0 && point <= 16) {
    if (point >= n) {
      out += digits;
      out.append(static_cast<std::size_t>(point - n), '0');
      out += ".0";
    } else {
      out.append(digits, 0, static_cast<std::size_t>(point));
      out += '.';
      out.append(digits, static_cast<std::size_t>(point));
    }
  } else if (point > -5 && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += std::to_string(exponent);
  }
  return out;
}

void Value::dump_to(std::string& out) const {
  switch (kind()) {
    case Kind::null: out += "null"; break;
    case Kind::boolean: out += as_bool() ? "true" : "false"; break;
    case Kind::unsigned_integer: out += std::to_string(as_unsigned()); break;
    case Kind::negative_integer: out += std::to_string(as_negative()); break;
    case Kind::floating:
      if (std::isfinite(as_float())) {
        out += format_float(as_float());
      } else {
        out += "null";
      }
      break;
    case Kind::string: write_string_literal(out, as_string()); break;
    case Kind::array: {
      out += '[';
      bool first = true;
      for (const Value& v : as_array()) {
        if (!first) out += ',';
        first = false;
        v.dump_to(out);
      }
      out += ']';
      break;
    }
    case Kind::object: {
      out += '{';
      bool first = true;
      for (const Member& m : as_object()) {
        if (!first) out += ',';
        first = false;
        write_string_literal(out, m.key);
        out += ':';
        m.value.dump_to(out);
      }
      out += '}';
      break;
    }
  }
}

std::string Value::dump() const {
  std::string out;
  dump_to(out);
  return out;
}

}  // namespace vantory::util::json
