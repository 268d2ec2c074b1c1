/*
 * Turns an error code into message text, appending the raw number for OS and generic codes; a bare
 * errno value is wrapped as a generic code first.
 */
#include "vantory/util/io_error.h"

namespace vantory::util {

std::string io_error_text(const std::error_code& ec) {
  if (ec.category() == std::system_category() || ec.category() == std::generic_category()) {
    return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
  }
  return ec.message();
}

std::string io_error_text(int errno_value) {
  return io_error_text(std::error_code(errno_value, std::generic_category()));
}

}  // namespace vantory::util
