// Failures of reading an export that the operating system does not report:
// they travel as std::error_code beside the system's own, so every reader
// returns one kind of I/O error.
#pragma once

#include <system_error>

namespace vantory::password_manager::csv {

enum class CsvError {
  invalid_utf8 = 1,  // "stream did not contain valid UTF-8"
  file_empty,        // "File is empty"
  header_too_long,   // no line feed within the bounded header read
};

const std::error_category& csv_category() noexcept;
std::error_code make_error_code(CsvError e) noexcept;

}  // namespace vantory::password_manager::csv

template <>
struct std::is_error_code_enum<vantory::password_manager::csv::CsvError> : std::true_type {};
