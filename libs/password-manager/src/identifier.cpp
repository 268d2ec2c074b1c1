#include "identifier.h"

#include "vantory/url/url.h"

namespace vantory::password_manager {

ParsedIdentifier parse_identifier(ExportValue<std::string> identifier) {
  const bool is_email = identifier.value.find('@') != std::string::npos &&
                        url::Url::parse("mailto:" + identifier.value).has_value();
  if (is_email) return {std::nullopt, std::move(identifier)};
  return {std::move(identifier), std::nullopt};
}

}  // namespace vantory::password_manager
