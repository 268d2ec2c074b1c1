// Tells an e-mail address from a user name.
#pragma once

#include <optional>
#include <string>

#include "vantory/password_manager/export_value.h"

namespace vantory::password_manager {

struct ParsedIdentifier {
  std::optional<ExportValue<std::string>> username;
  std::optional<ExportValue<std::string>> email;
  friend bool operator==(const ParsedIdentifier&, const ParsedIdentifier&) = default;
};

// An identifier holding an at sign that makes a "mailto:" address is an
// e-mail address; anything else is a user name. The origin is kept.
ParsedIdentifier parse_identifier(ExportValue<std::string> identifier);

}  // namespace vantory::password_manager
