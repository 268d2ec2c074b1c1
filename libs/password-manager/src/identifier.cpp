#include "identifier.h"

#include "vantory/url/url.h"

namespace vantory::password_manager {

ParsedIdentifier parse_identifier(ExportValue<std::string> identifier) {
  if (identifier.value.find('@') == std::string::npos) return {std::move(identifier), std::nullopt};
  // One buffer per reader thread for the address tried, not one per row.
  thread_local std::string address;
  address.assign("mailto:").append(identifier.value);
  const bool is_email = url::Url::parse(address).has_value();
  if (is_email) return {std::nullopt, std::move(identifier)};
  return {std::move(identifier), std::nullopt};
}

}  // namespace vantory::password_manager
