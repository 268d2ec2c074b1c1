/*
 * Splits address texts at the at sign and collects the lower-cased domains of a message's senders.
 */
#include "vantory/email_inbox/address.h"

#include "vantory/util/text.h"

namespace vantory::email_inbox {

std::optional<std::pair<std::string, std::string>> split_address(std::string_view address) {
  const std::size_t at = address.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = address.substr(at + 1);
  return std::pair{std::string(address.substr(0, at)), std::string(rest.substr(0, rest.find('@')))};
}

std::vector<std::string> sender_domains(const EmailSlice& message) {
  std::vector<std::string> domains;
  for (const std::string_view address : extract_raw_addresses(message.from)) {
    if (auto parts = split_address(address)) domains.push_back(util::to_lower_ascii(parts->second));
  }
  return domains;
}

}  // namespace vantory::email_inbox
