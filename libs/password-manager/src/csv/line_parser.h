// The fields of one CSV record.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantory::password_manager::csv {

// Iterates over the fields of a record (valid UTF-8, without its final line
// break). A double quote opens or closes quoting anywhere in a field and is
// not part of it; inside quotes "" is one quote character. Outside quotes a
// comma ends the field and Unicode White_Space is dropped (exports written
// by hand put spaces around values); inside quotes both are kept, line
// breaks included. A record of n commas outside quotes has n + 1 fields, so
// even an empty record has one (empty) field; an unclosed quote ends with
// the record.
class LineParser {
 public:
  explicit LineParser(std::string_view line) noexcept : line_(line) {}

  // The next field, or nullopt after the last one.
  std::optional<std::string> next();
  // The same field as a view: into the record where the field is one run of
  // it (a quoted value, most often), else into `scratch`. Valid while both
  // are.
  std::optional<std::string_view> next_view(std::string& scratch);
  // Passes over the next field as next() would read it; false after the last.
  bool skip();

 private:
  // Sink: append(begin, end) for each run of the record that is part of the
  // field, in order.
  template <class Sink>
  bool scan(Sink& field);

  std::string_view line_;
  std::size_t pos_ = 0;
  bool done_ = false;
};

}  // namespace vantory::password_manager::csv
