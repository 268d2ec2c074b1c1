/*
 * Gives CsvError values their own std::error_category named "csv", so make_error_code turns each
 * into a std::error_code that travels and prints beside system codes.
 */
#include "csv/error.h"

#include <string>

#include "csv/csv.h"

namespace vantory::password_manager::csv {

namespace {

class CsvCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "csv"; }
  std::string message(int value) const override {
    switch (static_cast<CsvError>(value)) {
      case CsvError::invalid_utf8: return "stream did not contain valid UTF-8";
      case CsvError::file_empty: return "File is empty";
      case CsvError::header_too_long: return "first line is longer than " + std::to_string(max_header_bytes) + " bytes";
    }
    // Reached for any int outside the enum's cases, such as a value cast from elsewhere.
    return "unknown CSV error";
  }
};

}  // namespace

const std::error_category& csv_category() noexcept {
  // One function-local object, so every code made here shares one category and codes compare equal
  // by category.
  static const CsvCategory category;
  return category;
}

std::error_code make_error_code(CsvError e) noexcept { return {static_cast<int>(e), csv_category()}; }

}  // namespace vantory::password_manager::csv
