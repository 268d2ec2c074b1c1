// A JSON document that keeps what strict reading needs: every member of an
// object in text order (a key given twice stays twice, so readers can refuse
// it), the kind of every number (non-negative integer, negative integer,
// float), and the position of every value in the text it was read from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantory::util::json {

// 1-based line and column (in bytes) of a value in its text; 0 when the value
// was not read from text.
struct Position {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  bool known() const noexcept { return line != 0; }
  friend bool operator==(const Position&, const Position&) = default;
};

enum class Kind : std::uint8_t {
  null,
  boolean,
  unsigned_integer,  // 0 .. 2^64-1, written without fraction or exponent
  negative_integer,  // -2^63 .. -1, written without fraction or exponent
  floating,          // anything with a fraction or an exponent, or beyond the integer ranges
  string,
  array,
  object,
};

class Value;
struct Member;
class TextBuffer;
using Array = std::vector<Value>;
using Object = std::vector<Member>;

class Value {
 public:
  // Defined below Member: building the variant may need to destroy it, and
  // that needs Member complete.
  Value() noexcept;
  Value(std::nullptr_t) noexcept;
  Value(bool b) noexcept;
  Value(std::uint64_t u) noexcept;
  Value(std::uint32_t u) noexcept;
  Value(std::uint16_t u) noexcept;
  Value(std::uint8_t u) noexcept;
  // Non-negative values are stored as unsigned integers, as the reader would.
  Value(std::int64_t i) noexcept;
  Value(int i) noexcept;
  Value(double d) noexcept;
  Value(std::string s) noexcept;
  Value(std::string_view s);
  Value(const char* s);
  Value(Array a) noexcept;
  Value(Object o) noexcept;

  static Value array();
  static Value object();

  Kind kind() const noexcept { return static_cast<Kind>(data_.index()); }
  bool is_null() const noexcept { return kind() == Kind::null; }
  bool is_bool() const noexcept { return kind() == Kind::boolean; }
  bool is_integer() const noexcept { return kind() == Kind::unsigned_integer || kind() == Kind::negative_integer; }
  bool is_number() const noexcept { return is_integer() || kind() == Kind::floating; }
  bool is_string() const noexcept { return kind() == Kind::string; }
  bool is_array() const noexcept { return kind() == Kind::array; }
  bool is_object() const noexcept { return kind() == Kind::object; }

  // Accessors for the matching kind; calling one for another kind is a
  // programming error (std::bad_variant_access).
  bool as_bool() const { return std::get<bool>(data_); }
  std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
  std::int64_t as_negative() const { return std::get<std::int64_t>(data_); }
  double as_float() const { return std::get<double>(data_); }
  // Any number as the nearest double.
  double to_double() const;
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }
  Object& as_object() { return std::get<Object>(data_); }

  // The last member with this key (a parsed command argument keeps the last
  // of repeated keys), or nullptr.
  const Value* find(std::string_view key) const;

  // Builders for writers.
  Value& push_back(Value v);
  Value& add(std::string key, Value v);

  Position position() const noexcept { return position_; }
  void set_position(Position p) noexcept { position_ = p; }

  // Compact text: no white space, members in order.
  std::string dump() const;
  void dump_to(std::string& out) const;
  void dump_to(TextBuffer& out) const;

  // Structural equality; positions do not count, member order does.
  friend bool operator==(const Value& a, const Value& b);

 private:
  friend class Parser;
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> data_;
  Position position_;
};

struct Member {
  std::string key;
  Value value;
  Position key_position;
  friend bool operator==(const Member& a, const Member& b) { return a.key == b.key && a.value == b.value; }
};

inline Value::Value() noexcept = default;
inline Value::Value(std::nullptr_t) noexcept {}
inline Value::Value(bool b) noexcept : data_(b) {}
inline Value::Value(std::uint64_t u) noexcept : data_(u) {}
inline Value::Value(std::uint32_t u) noexcept : data_(std::uint64_t{u}) {}
inline Value::Value(std::uint16_t u) noexcept : data_(std::uint64_t{u}) {}
inline Value::Value(std::uint8_t u) noexcept : data_(std::uint64_t{u}) {}
inline Value::Value(int i) noexcept : Value(std::int64_t{i}) {}
inline Value::Value(double d) noexcept : data_(d) {}
inline Value::Value(std::string s) noexcept : data_(std::move(s)) {}
inline Value::Value(std::string_view s) : data_(std::string(s)) {}
inline Value::Value(const char* s) : data_(std::string(s)) {}
inline Value::Value(Array a) noexcept : data_(std::move(a)) {}
inline Value Value::array() { return Value(Array{}); }
inline Value Value::object() { return Value(Object{}); }

// The writer's forms, appended to a string or a text buffer: what dump
// writes and what writers of text without a Value write, alike to the byte.
//
// A string as a JSON string literal (quotes and escapes), always valid
// UTF-8: valid text as it is, and each byte that is not part of a valid
// sequence as U+FFFD, as decode_utf8 reads it. Every string and key any
// writer writes goes through here.
void write_string_literal(std::string& out, std::string_view s);
void write_string_literal(TextBuffer& out, std::string_view s);
// The whole text of a buffer as one string literal, read as the text it
// holds, whatever the blocks it is held in.
void write_string_literal(TextBuffer& out, const TextBuffer& s);
// The bytes write_string_literal writes for `s`, without writing them: what
// a text will take in an answer, counted ahead of writing it.
std::size_t string_literal_bytes(std::string_view s) noexcept;
// Integers in decimal; a double as format_float gives it, null when it is
// not finite.
void write_unsigned(std::string& out, std::uint64_t u);
void write_unsigned(TextBuffer& out, std::uint64_t u);
void write_signed(std::string& out, std::int64_t i);
void write_signed(TextBuffer& out, std::int64_t i);
void write_float(std::string& out, double d);
void write_float(TextBuffer& out, double d);

// The writer's form of a double: the shortest digits that read back to the
// same value, always with a fraction or an exponent (1.0, 100000.0, 1e20,
// 1e-7). Non-finite values have no JSON form; the writer puts null there
// (this function gives "NaN", "inf", "-inf" for error texts).
std::string format_float(double d);

}  // namespace vantory::util::json
