/*
 * The slice's identity is its username value when set, else its email value, else nullopt.
 */
#include "vantory/password_manager/export_slice.h"

namespace vantory::password_manager {

std::optional<std::string_view> ExportSlice::identity() const {
  if (username) return username->value;
  if (email) return email->value;
  return std::nullopt;
}

}  // namespace vantory::password_manager
