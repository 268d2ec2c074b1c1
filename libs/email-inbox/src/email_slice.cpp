/*
 * Flattens a list of written addresses into their bare address texts, in list order, with each
 * group's member addresses in place of the group itself.
 */
#include "vantory/email_inbox/email_slice.h"

namespace vantory::email_inbox {

std::vector<std::string_view> extract_raw_addresses(const std::vector<AddressInfo>& list) {
  std::vector<std::string_view> out;
  for (const AddressInfo& entry : list) {
    if (const auto* single = std::get_if<SingleAddress>(&entry)) {
      out.push_back(single->address);
    } else {
      for (const SingleAddress& member : std::get<GroupAddress>(entry).addresses) {
        out.push_back(member.address);
      }
    }
  }
  return out;
}

}  // namespace vantory::email_inbox
